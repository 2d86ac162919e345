/*
 * Derives the web export's folders and links from one output file name. SetFileName also sets the
 * content path; the image path, the folder creation and the local links are then computed from the
 * stored names on each call, so the names must be set before any of them is used.
 */
#include "report/export/ppXHTMLLinkCreator.h"

#include "report/foundation/ppTypes.h"

#include <QDir>
#include <QFileInfo>

namespace {

void MakeFolder(const QString& aPath)
{
    if (!QDir(aPath).exists() && !QDir().mkpath(aPath))
        throw EPrintError(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(aPath));
}

} // namespace

void TppXHTMLLinkCreator::SetFileName(const QString& aValue)
{
    FFileName = aValue;
    const QString suffix = QFileInfo(aValue).suffix();
    // Only the last suffix and its dot go: "out/a.b.htm" gives "out/a.b/", the same folder name
    // that completeBaseName yields in CreateContentLink.
    FContentPath = (suffix.isEmpty() ? aValue : aValue.chopped(suffix.size() + 1)) + u'/';
}

QString TppXHTMLLinkCreator::GetImagePath() const
{
    return FImageFolderName.isEmpty() ? FContentPath : FContentPath + FImageFolderName + u'/';
}

void TppXHTMLLinkCreator::CreateContentDirectory() const
{
    MakeFolder(FContentPath);
    if (!FImageFolderName.isEmpty())
        MakeFolder(GetImagePath());
}

QString TppXHTMLLinkCreatorLocal::CreatePageLink(int32_t aPageNumber) const
{
    // Four digits are the minimum: page 7 gives "0007.htm", page 12345 keeps all five.
    return QStringLiteral("%1.htm").arg(aPageNumber, 4, 10, QChar(u'0'));
}

QString TppXHTMLLinkCreatorLocal::CreateContentLink(const QString& aContentFile, bool aFromRoot) const
{
    const QString suffix = QFileInfo(aContentFile).suffix().toLower();
    QString link = suffix == QLatin1String("gif") || suffix == QLatin1String("jpg")
                       ? GetReusableImageDirectory() + aContentFile
                       : aContentFile;
    if (aFromRoot)
        link.prepend(QFileInfo(GetFileName()).completeBaseName() + u'/');
    return link;
}

QString TppXHTMLLinkCreatorLocal::GetReusableImageDirectory() const
{
    return GetImageFolderName().isEmpty() ? QString() : GetImageFolderName() + u'/';
}
