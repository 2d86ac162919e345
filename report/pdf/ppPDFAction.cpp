#include "report/pdf/ppPDFAction.h"

#include "report/foundation/ppDrwCmd.h"
#include "report/pdf/ppPDFXRef.h"

namespace {

QString Hyperlink(const TppDrawCommand& aDrawCommand)
{
    if (const auto* text = dynamic_cast<const TppDrawText*>(&aDrawCommand))
        return text->GetHyperlink();
    if (const auto* image = dynamic_cast<const TppDrawImage*>(&aDrawCommand))
        return image->GetHyperlink();
    return {};
}

} // namespace

void TppPDFAction::SaveAction(const TppPDFXref& aXref)
{
    using U = TppPDFUtils;
    const double left = U::MicronsToPoints(ActionBounds.Left);
    const double top = U::MicronsToPoints(ActionBounds.Top);
    const double right = U::MicronsToPoints(ActionBounds.Left + ActionBounds.Width);
    const double bottom = U::MicronsToPoints(ActionBounds.Top + ActionBounds.Height);
    SaveText(Header() + "\r\n<< /Type /Annot\r\n/Rect[" + U::FormatValue(left) + ' ' +
             U::FormatValue(PageHeight - bottom) + ' ' + U::FormatValue(right) + ' ' + U::FormatValue(PageHeight - top) +
             "]\r\n" + AnnotationLines(aXref));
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

QByteArray TppPDFActionURL::AnnotationLines(const TppPDFXref&) const
{
    return "/Subtype /Link\r\n/Border [0 0 0]\r\n/A << /Type /Action\r\n/S /URI\r\n/URI " +
           EncryptHex(FHyperLink) + "\r\n>>\r\n>>\r\nendobj\r\n";
}

QByteArray TppPDFActionPDFFile::AnnotationLines(const TppPDFXref&) const
{
    return "/Subtype /Link\r\n/Border [0 0 0]\r\n/A << /Type /Action\r\n/S /Launch\r\n/F " + EncryptHex(FilePath) +
           "\r\n/NewWindow true\r\n>>\r\n>>\r\nendobj\r\n";
}

QByteArray TppPDFActionNav::AnnotationLines(const TppPDFXref& aXref) const
{
    QByteArray lines = "/Subtype /Link\r\n/Border [0 0 0]\r\n";
    if (const int32_t page = aXref.PageRefForPageNo(PageNo))
        lines += "/Dest [" + QByteArray::number(page) + " 0 R /Fit]\r\n";
    return lines + ">>\r\nendobj\r\n";
}

std::unique_ptr<TppPDFAction> TppPDFActionUtils::CreateAction(const TppDrawCommand& aDrawCommand)
{
    const QString link = Hyperlink(aDrawCommand);
    std::unique_ptr<TppPDFAction> action;
    bool isNumber = false;
    const int32_t pageNo = link.toInt(&isNumber);
    if (isNumber) {
        auto nav = std::make_unique<TppPDFActionNav>();
        nav->PageNo = pageNo;
        action = std::move(nav);
    } else if (link.startsWith(QStringLiteral("FILE://"), Qt::CaseInsensitive)) {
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
    action->ActionBounds = {double(aDrawCommand.GetLeft()), double(aDrawCommand.GetTop()),
                            double(aDrawCommand.GetWidth()), double(aDrawCommand.GetHeight())};
    return action;
}
