#pragma once
// Where the web export's files go and how its pages link to them: the
// content folder beside the output file, the image folder inside it, page
// file names and links relative to a page or to the output's own folder.
// Paths and links use "/".

#include <QString>

class TppXHTMLLinkCreator {
public:
    TppXHTMLLinkCreator() = default;
    virtual ~TppXHTMLLinkCreator() = default;
    TppXHTMLLinkCreator(const TppXHTMLLinkCreator&) = delete;
    TppXHTMLLinkCreator& operator=(const TppXHTMLLinkCreator&) = delete;

    int32_t GetActivePageNumber() const { return FActivePageNumber; }
    void SetActivePageNumber(int32_t aValue) { FActivePageNumber = aValue; }
    // Ends in "/" once set.
    const QString& GetContentPath() const { return FContentPath; }
    void SetContentPath(const QString& aValue) { FContentPath = aValue; }
    const QString& GetFileName() const { return FFileName; }
    // The content path becomes the file name without extension.
    void SetFileName(const QString& aValue);
    const QString& GetImageFolderName() const { return FImageFolderName; }
    void SetImageFolderName(const QString& aValue) { FImageFolderName = aValue; }
    // The content path when the image folder has no name.
    QString GetImagePath() const;

    virtual QString CreatePageLink(int32_t aPageNumber) const = 0;
    virtual QString CreateContentLink(const QString& aContentFile, bool aFromRoot) const = 0;
    virtual QString GetReusableImageDirectory() const = 0;
    // The content and image folders with all missing parents; EPrintError
    // when one cannot be made.
    virtual void CreateContentDirectory() const;

private:
    int32_t FActivePageNumber = 1;
    QString FContentPath;
    QString FFileName;
    QString FImageFolderName = QStringLiteral("images");
};

// Links between the files of one local folder tree.
class TppXHTMLLinkCreatorLocal : public TppXHTMLLinkCreator {
public:
    // Four digits and ".htm".
    QString CreatePageLink(int32_t aPageNumber) const override;
    // Pictures live in the image folder; from the root, the link starts at
    // the output's own folder.
    QString CreateContentLink(const QString& aContentFile, bool aFromRoot) const override;
    QString GetReusableImageDirectory() const override;
};
