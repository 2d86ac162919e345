#pragma once
// The web export turns each draw command into instructions through the
// renderer registered for the command's class (or its nearest ancestor).
// Whatever is not HTML text becomes a picture in the image folder; the
// image directory remembers, for every picture written, a copy of the
// command it shows, so an equal command later (in this job or in a later
// export into the same folder, through "ImageDirectory.txt") gets the same
// file.

#include "platform/graphics/Colors.h"
#include "platform/graphics/Region.h"
#include "report/export/ppXHTMLInstruction.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppRendererManager.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TBitmap;
class TppHTMLDevice;
class TppXHTMLLinkCreator;
class TppStagedFiles;
class TppXHTMLRendererManager;
class TppXHTMLStyle;

using TppXHTMLInstructionList = std::vector<std::unique_ptr<TppXHTMLInstruction>>;

// The command that stands for a border drawn as a picture.
class TppDrawBorder : public TppDrawCommand {
    VELMIRA_CLASS(TppDrawBorder, TppDrawCommand)
public:
    explicit TppDrawBorder(TComponent* aOwner) : TppDrawCommand(aOwner) {}
};

class TppXHTMLImageDirectoryItem : public TppRelative {
    VELMIRA_CLASS(TppXHTMLImageDirectoryItem, TppRelative)
public:
    explicit TppXHTMLImageDirectoryItem(TComponent* aOwner) : TppRelative(aOwner) {}

    const QString& GetImageFileName() const { return FImageFileName; }
    void SetImageFileName(const QString& aValue) { FImageFileName = aValue; }
    // The item's own copy, held as its only child; none until set.
    TppDrawCommand* GetDrawCommand() const;
    // Replaces the copy; a picture's copy does not keep its pixels.
    void SetDrawCommand(std::unique_ptr<TppDrawCommand> aValue);

private:
    QString FImageFileName;
};

class TppXHTMLImageDirectory : public TppRelative {
    VELMIRA_CLASS(TppXHTMLImageDirectory, TppRelative)
public:
    explicit TppXHTMLImageDirectory(TComponent* aOwner) : TppRelative(aOwner) {}

    // The directory stored in the folder, keeping only the items whose files
    // are plain names present there; a new one when the file is missing or
    // holds anything but a directory of items with registered draw commands.
    static std::unique_ptr<TppXHTMLImageDirectory> Read(const QString& aFolder);
    // Written into the folder when it holds items (with aStaged, once the
    // whole output is).
    void Save(const QString& aFolder, TppStagedFiles* aStaged = nullptr);

    const QString& GetFilePath() const { return FFilePath; }
    void SetFilePath(const QString& aValue) { FFilePath = aValue; }
    const QString& GetFilePrefix() const { return FFilePrefix; }
    void SetFilePrefix(const QString& aValue) { FFilePrefix = aValue; }
    int32_t GetItemCount() const { return GetChildCount(); }
    TppXHTMLImageDirectoryItem* GetItemForIndex(int32_t aIndex) const;
    // Takes the copy of the command.
    void AddItem(std::unique_ptr<TppDrawCommand> aDrawCommand, const QString& aImageFileName);
    // The folder, the prefix and the next free number in four digits.
    QString GetValidImageName();

    static QString FileName() { return QStringLiteral("ImageDirectory.txt"); }

private:
    QString FFilePath;
    QString FFilePrefix;
    int32_t FNextNumber = 1;
};

class TppXHTMLRenderer {
public:
    TppXHTMLRenderer() = default;
    virtual ~TppXHTMLRenderer() = default;
    TppXHTMLRenderer(const TppXHTMLRenderer&) = delete;
    TppXHTMLRenderer& operator=(const TppXHTMLRenderer&) = delete;

    // Screen pixels of the length, then scaled, halves to even.
    static int32_t MicronsToScreenPixels(int32_t aMicrons, int32_t aScalePercentage);

    // Whether the picture made for aStored can stand for aCommand.
    virtual bool DrawCommandsEqual(TppDrawCommand* aStored, TppDrawCommand* aCommand) = 0;
    // Writes the picture into the image folder; its name, or empty.
    virtual QString CreateImageFile(TppDrawCommand* aCommand, const TRect& aRect) = 0;
    // The command's pixels, also stored in its Draw fields.
    virtual TRect CalcDrawRect(TppDrawCommand* aCommand);
    // A copy for the image directory; none when no command can ever be equal.
    virtual std::unique_ptr<TppDrawCommand> CloneDrawCommand(TppDrawCommand* aCommand);
    virtual void GetInstructionsForDrawCommand(TppDrawCommand* aCommand, TppXHTMLInstructionList& aInstructions) = 0;

    void Setup(TppXHTMLRendererManager* aManager);
    TppXHTMLRendererManager* GetManager() const { return FManager; }
    const QString& GetContentPath() const { return FContentPath; }
    int32_t GetScalePercentage() const { return FScalePercentage; }
    TppXHTMLStyle* GetStyle() const { return FStyle; }
    TppXHTMLImageDirectory* GetImageDirectory() const { return FImageDirectory; }

protected:
    int32_t Pixels(int32_t aMicrons) const { return MicronsToScreenPixels(aMicrons, FScalePercentage); }
    // A pen or border width at the output scale.
    int32_t ScaledWidth(int32_t aPixels) const;
    // The picture instruction of the command, with its expansion key: an
    // equal earlier picture, or a new one at least 15 by 15 pixels; none
    // when the command gives no picture.
    std::unique_ptr<TppXHTMLInstructionImage> CreateImageInstruction(TppDrawCommand* aCommand);
    // The picture of the command's border.
    std::unique_ptr<TppXHTMLInstruction> CreateBorderInstruction(TppDrawCommand* aCommand);
    // Saved under the next image name; the file name without folder.
    QString SaveAsGIF(TBitmap& aBitmap, TColor aTransparentColor = clNone);
    QString SaveAsJPEG(TBitmap& aBitmap);
    // A bitmap filled with a key colour that becomes transparent.
    static std::unique_ptr<TBitmap> TransparentBitmap(const TRect& aRect, TColor aKeyColor);

private:
    QString FindEqualImage(TppDrawCommand* aCommand);

    TppXHTMLRendererManager* FManager = nullptr;
    QString FContentPath;
    int32_t FScalePercentage = 100;
    TppXHTMLStyle* FStyle = nullptr;
    TppXHTMLImageDirectory* FImageDirectory = nullptr;
};

// The job's renderers, one of each kind, and its image directory, read from
// the image folder when an earlier export left one there and saved back
// when the job ends.
class TppXHTMLRendererManager : public TppRendererManager<TppXHTMLRenderer> {
public:
    TppXHTMLRendererManager(int32_t aScalePercentage, TppXHTMLStyle* aStyle, TppXHTMLLinkCreator* aLinkCreator);
    ~TppXHTMLRendererManager();

    // Set up for this job on first use.
    TppXHTMLRenderer* GetRendererForDrawCommand(TppDrawCommand* aDrawCommand);
    // The directory goes into the image folder when it holds items.
    void SaveImageDirectory();

    // Where the pictures and the directory wait until the whole output is
    // written; none writes them at once.
    TppStagedFiles* GetStagedFiles() const { return FStagedFiles; }
    void SetStagedFiles(TppStagedFiles* aValue) { FStagedFiles = aValue; }
    // The pictures the job's pages show, made or found in the directory.
    const QSet<QString>& GetUsedImages() const { return FUsedImages; }
    void UseImage(const QString& aFileName) { FUsedImages.insert(aFileName); }

    int32_t GetScalePercentage() const { return FScalePercentage; }
    TppXHTMLStyle* GetStyle() const { return FStyle; }
    TppXHTMLLinkCreator* GetLinkCreator() const { return FLinkCreator; }
    TppXHTMLImageDirectory* GetImageDirectory() const { return FImageDirectory.get(); }

private:
    QString ImageFolder() const;

    int32_t FScalePercentage;
    TppXHTMLStyle* FStyle;
    TppXHTMLLinkCreator* FLinkCreator;
    std::unique_ptr<TppXHTMLImageDirectory> FImageDirectory;
    TppStagedFiles* FStagedFiles = nullptr;
    QSet<QString> FUsedImages;
};

using TppXHTMLRendererClass = TppXHTMLRendererManager::TRendererClass;
