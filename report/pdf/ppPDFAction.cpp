/*
 * Turns the hyperlinks and form fields of draw commands into PDF annotation objects, and writes
 * the document's form dictionary that lists the fields. CreateAction picks the kind of annotation
 * and fills in its box; the page height and page number stay for the caller to set. SaveAction
 * writes the common head of the dictionary and appends what the subclass returns from
 * AnnotationLines, which also closes the object. A form widget adds its appearance objects to the
 * cross-reference on the way. The form's Write walks the registered actions and fonts, so both
 * lists must be complete by then.
 */
#include "report/pdf/ppPDFAction.h"

#include "report/foundation/ppDrwCmd.h"
#include "report/pdf/ppPDFFont.h"
#include "report/pdf/ppPDFXObject.h"
#include "report/pdf/ppPDFXRef.h"

namespace {

// Asked of every command: the class tree is walked by pointer, not by the
// type names a cast compares.
const TppDrawText* AsText(const TppDrawCommand& aDrawCommand)
{
    return aDrawCommand.InheritsFrom(TppDrawText::ClassInfo()) ? static_cast<const TppDrawText*>(&aDrawCommand)
                                                               : nullptr;
}

// aText is the result of AsText for the same command, handed in so that the class tree is not
// walked for it twice.
QString Hyperlink(const TppDrawCommand& aDrawCommand, const TppDrawText* aText)
{
    if (aText)
        return aText->GetHyperlink();
    if (aDrawCommand.InheritsFrom(TppDrawImage::ClassInfo()))
        return static_cast<const TppDrawImage&>(aDrawCommand).GetHyperlink();
    return {};
}

} // namespace

void TppPDFAction::SaveAction(TppPDFXref& aXref)
{
    using U = TppPDFUtils;
    // The box is top-down and PDF's y runs upward, so top and bottom swap roles in /Rect: on a 792
    // point page a box from 72 to 86 points becomes y 706 to 720.
    const double left = U::MicronsToPoints(ActionBounds.Left);
    const double top = U::MicronsToPoints(ActionBounds.Top);
    const double right = U::MicronsToPoints(ActionBounds.Left + ActionBounds.Width);
    const double bottom = U::MicronsToPoints(ActionBounds.Top + ActionBounds.Height);
    // Fetched before Header() is called, because a widget adds whole appearance objects to the
    // document in here, and these must stand apart from this object's own text.
    const QByteArray lines = AnnotationLines(aXref);
    SaveText(Header() + "\r\n<< /Type /Annot\r\n/Rect[" + U::FormatValue(left) + ' ' +
             U::FormatValue(PageHeight - bottom) + ' ' + U::FormatValue(right) + ' ' + U::FormatValue(PageHeight - top) +
             "]\r\n" + (Printed ? "/F 4\r\n" : "") + lines);
}

void TppPDFActionURL::SetHyperLink(const QString& aValue)
{
    static const char* const schemes[] = {"http://", "https://", "ftp://", "mailto:"};
    FHyperLink = aValue;
    if (!aValue.contains(u'-'))
        return;
    for (const char* scheme : schemes)
        if (aValue.startsWith(QLatin1String(scheme)))
            return;
    FHyperLink = QStringLiteral("http://") + aValue;
}

QByteArray TppPDFActionURL::AnnotationLines(TppPDFXref&)
{
    // The first ">>" closes the action dictionary, the second the annotation that SaveAction
    // opened.
    return "/Subtype /Link\r\n/Border [0 0 0]\r\n/A << /Type /Action\r\n/S /URI\r\n/URI " +
           EncryptHex(FHyperLink) + "\r\n>>\r\n>>\r\nendobj\r\n";
}

QByteArray TppPDFActionPDFFile::AnnotationLines(TppPDFXref&)
{
    return "/Subtype /Link\r\n/Border [0 0 0]\r\n/A << /Type /Action\r\n/S /Launch\r\n/F " + EncryptHex(FilePath) +
           "\r\n/NewWindow true\r\n>>\r\n>>\r\nendobj\r\n";
}

QByteArray TppPDFActionNav::AnnotationLines(TppPDFXref& aXref)
{
    QByteArray lines = "/Subtype /Link\r\n/Border [0 0 0]\r\n";
    // Looked up when the annotation is written, not when it is created, so a link may point to a
    // page that came later. Object number 0 cannot name a page, hence no /Dest for it.
    if (const int32_t page = aXref.PageRefForPageNo(PageNo))
        lines += "/Dest [" + QByteArray::number(page) + " 0 R /Fit]\r\n";
    return lines + ">>\r\nendobj\r\n";
}

// The order of the tests decides: a form field wins over its own hyperlink, except in an archive
// file, where the text falls through to the link tests.
std::unique_ptr<TppPDFAction> TppPDFActionUtils::CreateAction(const TppDrawCommand& aDrawCommand, bool aPDFA)
{
    const TppDrawText* text = AsText(aDrawCommand);
    const QString link = Hyperlink(aDrawCommand, text);
    std::unique_ptr<TppPDFAction> action;
    bool isNumber = false;
    // isNumber stays false for an empty link, for "12a" and for a number too large for an int, so
    // such links go on to the later branches; "12" becomes a jump to page 12.
    const int32_t pageNo = link.toInt(&isNumber);
    if (text && text->GetFormField() && !aPDFA) {
        auto form = std::make_unique<TppPDFActionForm>();
        form->SetDrawTextCommand(*text);
        action = std::move(form);
    } else if (isNumber) {
        auto nav = std::make_unique<TppPDFActionNav>();
        nav->PageNo = pageNo;
        action = std::move(nav);
    } else if (link.startsWith(QStringLiteral("FILE://"), Qt::CaseInsensitive)) {
        if (aPDFA)
            return nullptr;
        auto file = std::make_unique<TppPDFActionPDFFile>();
        file->FilePath = link.mid(7);
        action = std::move(file);
    } else if (!link.isEmpty()) {
        auto url = std::make_unique<TppPDFActionURL>();
        url->SetHyperLink(link);
        action = std::move(url);
    } else {
        return nullptr;
    }
    // Still in the command's own units; SaveAction converts them. PageHeight is left at 0 here,
    // and saving with that would put the rectangle below the page.
    action->ActionBounds = {double(aDrawCommand.GetLeft()), double(aDrawCommand.GetTop()),
                            double(aDrawCommand.GetWidth()), double(aDrawCommand.GetHeight())};
    // A widget writes "/F 4" itself, and none is made for an archive file, so the flag does not
    // appear twice in one annotation.
    action->Printed = aPDFA;
    return action;
}

// ---------------------------------------------------------------------------
// Form fields

TppPDFActionForm::TppPDFActionForm()
    : FDrawTextCommand(std::make_unique<TppDrawText>(nullptr)), FPDFSettings(std::make_unique<TppPDFSettings>())
{
}

// Defined here because the header only forward-declares the types its unique_ptr members delete.
TppPDFActionForm::~TppPDFActionForm() = default;

void TppPDFActionForm::SetDrawTextCommand(const TppDrawText& aValue)
{
    // The annotation is written when the job ends, so it keeps its own copy of the command. The
    // cast serves Assign's non-const parameter.
    FDrawTextCommand->Assign(const_cast<TppDrawText*>(&aValue));
}

void TppPDFActionForm::SetPDFSettings(TppPDFSettings* aValue)
{
    FPDFSettings->Assign(aValue);
}

QString TppPDFActionForm::CheckCharacter(TppPDFFormFieldType aFormFieldType)
{
    // The characters are codes of ZapfDingbats, the font a check box names in its /DA, where "4"
    // is a check mark and "6" a cross.
    switch (aFormFieldType) {
    case fftCheck:
    case fftCheckInBox:
        return QStringLiteral("4");
    case fftX:
    case fftXInBox:
        return QStringLiteral("6");
    default:
        return {};
    }
}

int32_t TppPDFActionForm::AddAppearance(TppPDFXref& aXref, bool aState)
{
    auto appearance = std::make_unique<TppPDFXObjectForm>(*FDrawTextCommand, aXref);
    appearance->State = aState;
    // The same size as the annotation's /Rect, so a reader fits the appearance into the box
    // without scaling it.
    appearance->Width = TppPDFUtils::MicronsToPoints(ActionBounds.Width);
    appearance->Height = TppPDFUtils::MicronsToPoints(ActionBounds.Height);
    appearance->SetPDFSettings(FPDFSettings.get());
    return aXref.AddObject(std::move(appearance))->GetReferenceNumber();
}

QByteArray TppPDFActionForm::AnnotationLines(TppPDFXref& aXref)
{
    const TppDrawText& text = *FDrawTextCommand;
    // Appended to the default names to keep untitled fields apart, as in "CheckBox12" for object
    // 12; fields with equal names count as one field in PDF.
    const QByteArray number = QByteArray::number(GetReferenceNumber());
    const QByteArray colour = TppPDFUtils::ConvertRGB(text.GetFont()->GetColor());
    // A blank ends a PDF name: "/Times New Roman 10 Tf" would read as the
    // name "/Times" and two stray operands, and viewers drop the whole
    // appearance string. The name goes whole, without its blanks.
    const QString fontName = QString(text.GetFont()->GetName()).remove(u' ');
    const QByteArray fontEntry = "/DA" +
                                 TextString(QStringLiteral("/%1 %2 Tf %3 rg")
                                                .arg(fontName)
                                                .arg(std::abs(text.GetFont()->GetSize()))
                                                .arg(QString::fromLatin1(colour))) +
                                 "\r\n";
    auto name = [&](const char* aDefault) {
        return TextString(text.GetFormFieldTitle().isEmpty() ? QString::fromLatin1(aDefault) + QString::fromLatin1(number)
                                                          : text.GetFormFieldTitle());
    };
    QByteArray lines = "/Subtype /Widget\r\n/P " + QByteArray::number(aXref.PageRefForPageNo(ActionPage)) + " 0 R\r\n";
    switch (text.GetFormFieldType()) {
    case fftCheck:
    case fftX:
    case fftCheckInBox:
    case fftXInBox: {
        // "¨" is the unchecked box of the report's check-box fonts.
        const QString value = text.GetText();
        // The two names must match the keys under /AP /N below, since /AS selects the shown
        // appearance by name.
        const QByteArray state = !value.isEmpty() && value != QStringLiteral("\u00A8") ? "Yes" : "Off";
        const int32_t on = AddAppearance(aXref, true);
        const int32_t off = AddAppearance(aXref, false);
        lines += "/F 4\r\n/AS/" + state + "\r\n/V/" + state + "\r\n/H/P\r\n/FT/Btn\r\n";
        // Size 0 tells the reader to fit the mark to the box.
        lines += "/DA" + TextString("/ZapfDingbats 0 Tf " + QString::fromLatin1(colour) + " rg") + "\r\n/T" +
                 name("CheckBox") + "\r\n";
        lines += "/MK<<\r\n/CA" + TextString(CheckCharacter(text.GetFormFieldType())) + "\r\n>>\r\n";
        lines += "/AP<<\r\n/N<<\r\n/Yes " + QByteArray::number(on) + " 0 R\r\n/Off " + QByteArray::number(off) +
                 " 0 R\r\n>>\r\n>>\r\n";
        break;
    }
    case fftSignature:
        AddAppearance(aXref, false);
        lines += "/F 4\r\n/FT/Sig\r\n" + fontEntry + "/T" + name("SignatureBox") + "\r\n";
        break;
    // A text box has no states, so /N refers straight to one appearance and no /AS is written.
    default: {
        const int32_t off = AddAppearance(aXref, false);
        lines += "/F 4\r\n/V " + TextString(text.GetText()) + "\r\n/Q 0\r\n/FT/Tx\r\n" + fontEntry + "/T" +
                 name("TextBox") + "\r\n/MK<<\r\n>>\r\n/AP<<\r\n/N " + QByteArray::number(off) + " 0 R\r\n>>\r\n";
        break;
    }
    }
    return lines + ">>\r\nendobj\r\n";
}

void TppPDFForm::Write(TStream* aOutputStream, int32_t aReferenceNumber)
{
    TppPDFObject::Write(aOutputStream, aReferenceNumber);
    QByteArray text = Header() + "\r\n<<\r\n/NeedAppearances true\r\n";
    // The two bits say that the document holds signatures and that it may be saved by appending
    // only.
    if (FPDFXRef.GetSigPDF())
        text += "/SigFlags 3\r\n";
    text += "/Fields[\r\n";
    // Links are in the same list of actions; the cast lets just the widgets through, since a link
    // is no field.
    for (int32_t i = 0; i < FPDFXRef.GetPDFActionCount(); ++i)
        if (const auto* field = dynamic_cast<const TppPDFActionForm*>(&FPDFXRef.GetPDFActionForIndex(i)))
            text += QByteArray::number(field->GetReferenceNumber()) + " 0 R\r\n";
    text += "]\r\n/DA" + TextString(QStringLiteral("/ZapfDingbats 0 Tf 0 g")) + "\r\n/DR<<\r\n/Font<<\r\n";
    // Every font, so that the fields' default appearances name fonts a
    // reader can find; readers know ZapfDingbats as "ZaDb" too.
    const TppPDFFontManager& fonts = FPDFXRef.GetPDFFontManager();
    for (int32_t i = 0; i < fonts.GetPDFFontCount(); ++i) {
        const TppPDFFont& font = fonts.GetPDFFontForIndex(i);
        const QByteArray reference = ' ' + QByteArray::number(font.GetReferenceNumber()) + " 0 R\r\n";
        text += '/' + TppPDFUtils::AnsiBytes(font.GetResourceName()) + reference;
        if (font.GetFontName() == QStringLiteral("ZapfDingbats"))
            text += "/ZaDb" + reference;
    }
    WriteMem(text + ">>\r\n>>\r\n>>\r\nendobj\r\n");
}
