/*
 * Turns draw commands into picture files and the instructions that place them, and reuses a
 * picture when an equal command was drawn before. The manager reads the image directory from the
 * image folder, drops entries of other scales and sets up each renderer on first use. A renderer
 * measures the command, searches the directory, and only when nothing matches writes a new file
 * and adds a copy of the command. The directory is shared by all renderers of the job and also
 * hands out the file names. Saving it comes last, so that it covers the job's new pictures.
 */
#include "report/export/ppXHTMLRenderer.h"

#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Dib.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "report/export/ppXHTMLLinkCreator.h"
#include "report/export/ppXHTMLUtils.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFileDeviceUtils.h"
#include "report/foundation/ppFileUtils.h"
#include "report/foundation/ppTypes.h"
#include "report/foundation/ppUnits.h"

#include <QFileInfo>
#include <QImage>
#include <QTime>

#include <algorithm>

VELMIRA_CLASS_INFO(TppDrawBorder, table) { Q_UNUSED(table); }

namespace {

// A new command of the same class with the values of the given one, owned
// by no one.
std::unique_ptr<TppDrawCommand> CopyOfDrawCommand(TppDrawCommand* aCommand)
{
    // Created from the runtime class, so a derived command keeps its own type; FindEqualImage
    // compares exactly that type later.
    std::unique_ptr<TppDrawCommand> copy(
        static_cast<TppDrawCommand*>(CreateComponent(static_cast<TComponentClass>(aCommand->ClassType()), nullptr)));
    copy->Assign(aCommand);
    return copy;
}

} // namespace

VELMIRA_CLASS_INFO(TppXHTMLImageDirectoryItem, table)
{
    table.Property("ImageFileName", &TppXHTMLImageDirectoryItem::GetImageFileName,
                   &TppXHTMLImageDirectoryItem::SetImageFileName);
    // The copy is the item's child and travels in the directory file as that
    // child; the property only names it.
    table.Property("DrawCommand", &TppXHTMLImageDirectoryItem::GetDrawCommand,
                   [](TppXHTMLImageDirectoryItem& aItem, TppDrawCommand* aValue) {
                       // A property setter gets a plain pointer it does not own, while the item
                       // takes ownership of what it stores, hence the copy.
                       aItem.SetDrawCommand(aValue ? CopyOfDrawCommand(aValue) : nullptr);
                   })
        .Stored(false);
}

VELMIRA_CLASS_INFO(TppXHTMLImageDirectory, table) { Q_UNUSED(table); }

namespace {

// Read catches this error and starts with an empty directory, so a foreign file does not stop the
// export.
[[noreturn]] void ForeignDirectory()
{
    throw EReadError(QStringLiteral("TppXHTMLImageDirectory.Read: not an image directory"));
}

void SkipProperties(TReader& aReader)
{
    // Reads name and value pairs up to the end mark and consumes that mark too, which leaves the
    // reader at the component's child list.
    while (!aReader.EndOfList()) {
        aReader.ReadPropName();
        aReader.SkipValue();
    }
    aReader.ReadListEnd();
}

TClass ReadClass(TReader& aReader)
{
    TFilerFlags flags;
    int32_t childPos = 0;
    QString className, name;
    // The whole header has to be read to move the reader on, though only the class name counts
    // here.
    aReader.ReadComponentHeader(flags, childPos, className, name);
    return GetClass(className);
}

// The directory file is outside input: before anything is built, the stream
// must hold the directory, its items and one registered draw command (with
// no children) in each, and nothing else.
void CheckDirectoryStream(TStream& aStream)
{
    // The reads follow the nesting of the stream: signature, directory, its properties, then the
    // items and their commands, each list closed by its own end mark. Leaving out one ReadListEnd
    // would shift everything after it.
    TReader reader(aStream);
    reader.ReadSignature();
    if (ReadClass(reader) != TppXHTMLImageDirectory::ClassInfo())
        ForeignDirectory();
    SkipProperties(reader);
    while (!reader.EndOfList()) {
        if (ReadClass(reader) != TppXHTMLImageDirectoryItem::ClassInfo())
            ForeignDirectory();
        SkipProperties(reader);
        while (!reader.EndOfList()) {
            const TClass command = ReadClass(reader);
            // A class name that yields no class is refused like one that is not a draw command.
            if (!command || !command->InheritsFrom(TppDrawCommand::ClassInfo()))
                ForeignDirectory();
            SkipProperties(reader);
            if (!reader.EndOfList())
                ForeignDirectory();
            reader.ReadListEnd();
        }
        reader.ReadListEnd();
    }
    reader.ReadListEnd();
    // The check has used up the stream; loading starts again from its beginning.
    aStream.SetPosition(0);
}

// A name the directory may hand out again: a file of the folder itself.
bool IsReusableFile(const QString& aFolder, const TppXHTMLImageDirectoryItem& aItem)
{
    // FindEqualImage relies on every item having a command, and this test ensures it for items
    // that come from disk. "." and ".." name folders, not pictures.
    const QString& name = aItem.GetImageFileName();
    return aItem.GetDrawCommand() && TppFileUtils::IsValidFileName(name, false) && name != QLatin1String(".") &&
           name != QLatin1String("..") && FileExists(aFolder + name);
}

} // namespace

// ---------------------------------------------------------------------------
// Image directory

TppDrawCommand* TppXHTMLImageDirectoryItem::GetDrawCommand() const
{
    return GetChildCount() > 0 ? dynamic_cast<TppDrawCommand*>(GetChildForIndex(0)) : nullptr;
}

void TppXHTMLImageDirectoryItem::SetDrawCommand(std::unique_ptr<TppDrawCommand> aValue)
{
    // The old copy goes even when the new value is null, so passing null clears the item.
    FreeChildren();
    if (!aValue)
        return;
    if (auto* image = dynamic_cast<TppDrawImage*>(aValue.get()))
        image->SetStoreImage(false);
    // From here the item owns the command as its child, and FreeChildren disposes of it.
    aValue.release()->SetParent(this);
}

std::unique_ptr<TppXHTMLImageDirectory> TppXHTMLImageDirectory::Read(const QString& aFolder)
{
    auto directory = std::make_unique<TppXHTMLImageDirectory>(nullptr);
    const QString fileName = aFolder + FileName();
    if (!FileExists(fileName))
        return directory;
    try {
        TBytesStream binary(ObjectTextToBinary(TppFileUtils::FileToString(fileName).toUtf8()));
        // Must come before loading, which creates components from the class names found in the
        // stream.
        CheckDirectoryStream(binary);
        ReadComponentFromStream(binary, directory.get());
    } catch (const Exception&) {
        // A failure may come halfway through loading, so the partly filled directory is dropped
        // for a fresh one.
        return std::make_unique<TppXHTMLImageDirectory>(nullptr);
    }
    // Runs backwards because a deletion moves the later items down: when item 1 of 0 to 2 goes,
    // the old item 2 becomes item 1 and has already been checked.
    for (int32_t i = directory->GetItemCount() - 1; i >= 0; --i)
        if (!IsReusableFile(aFolder, *directory->GetItemForIndex(i)))
            delete directory->GetItemForIndex(i);
    return directory;
}

void TppXHTMLImageDirectory::Save(const QString& aFolder, TppStagedFiles* aStaged)
{
    if (GetItemCount() == 0)
        return;
    if (!aStaged) {
        TppFileUtils::ComponentToFile(this, aFolder + FileName());
        return;
    }
    // The staged way makes the object text in memory and hands it over, in the form that Read
    // converts back.
    TBytesStream binary;
    WriteComponentToStream(binary, this);
    ppWriteXHTMLFile(aFolder + FileName(), ObjectBinaryToText(binary.GetBytes()), aStaged);
}

TppXHTMLImageDirectoryItem* TppXHTMLImageDirectory::GetItemForIndex(int32_t aIndex) const
{
    // The cast holds because AddItem adds nothing but items and CheckDirectoryStream refuses other
    // children.
    return static_cast<TppXHTMLImageDirectoryItem*>(GetChildForIndex(aIndex));
}

void TppXHTMLImageDirectory::AddItem(std::unique_ptr<TppDrawCommand> aDrawCommand, const QString& aImageFileName)
{
    auto* item = new TppXHTMLImageDirectoryItem(nullptr);
    // Without an owner, the item belongs to the directory through its parent alone.
    item->SetParent(this);
    item->SetImageFileName(aImageFileName);
    item->SetDrawCommand(std::move(aDrawCommand));
}

QString TppXHTMLImageDirectory::GetValidImageName()
{
    // Numbers go on past the items, as pictures nothing can reuse get none;
    // and a file of an earlier export in the same second keeps its name,
    // since pages of that export may still show it.
    FNextNumber = std::max(FNextNumber, GetItemCount() + 1);
    QString name;
    // With five items and a fresh counter the first try is "0006". Each try uses up its number,
    // which keeps names apart even while staged pictures are not yet on disk. Both extensions are
    // tested because the caller adds its own afterwards.
    do
        name = FFilePath + FFilePrefix + QStringLiteral("%1").arg(FNextNumber++, 4, 10, QChar(u'0'));
    while (FileExists(name + QStringLiteral(".gif")) || FileExists(name + QStringLiteral(".jpg")));
    return name;
}

// ---------------------------------------------------------------------------
// Renderer

int32_t TppXHTMLRenderer::MicronsToScreenPixels(int32_t aMicrons, int32_t aScalePercentage)
{
    // The length becomes whole pixels first and is scaled afterwards, so 5 pixels at 50 percent
    // give 2.5 and then 2, while 7 give 3.5 and then 4.
    const auto pixels = static_cast<int64_t>(ppFromMMThousandths(aMicrons, utScreenPixels));
    return ppRoundToInt32(static_cast<long double>(pixels) * aScalePercentage / 100);
}

int32_t TppXHTMLRenderer::ScaledWidth(int32_t aPixels) const
{
    // Narrow widths can vanish: 1 pixel at 40 percent comes out as 0.
    return ppRoundToInt32(static_cast<long double>(aPixels) * FScalePercentage / 100);
}

TRect TppXHTMLRenderer::CalcDrawRect(TppDrawCommand* aCommand)
{
    const int32_t left = Pixels(aCommand->GetLeft());
    const int32_t top = Pixels(aCommand->GetTop());
    // Width and height are converted on their own rather than from the far edges, so equal
    // commands get equal pixel sizes wherever they stand. The sums are made in 64 bits and
    // clamped, as a far-off command could overflow 32.
    const TRect rect{left, top, SaturatedInt32(int64_t(left) + Pixels(aCommand->GetWidth())),
                     SaturatedInt32(int64_t(top) + Pixels(aCommand->GetHeight()))};
    aCommand->SetDrawLeft(rect.Left);
    aCommand->SetDrawTop(rect.Top);
    aCommand->SetDrawRight(rect.Right);
    aCommand->SetDrawBottom(rect.Bottom);
    return rect;
}

std::unique_ptr<TppDrawCommand> TppXHTMLRenderer::CloneDrawCommand(TppDrawCommand* aCommand)
{
    return CopyOfDrawCommand(aCommand);
}

void TppXHTMLRenderer::Setup(TppXHTMLRendererManager* aManager)
{
    // A set manager marks the renderer as ready, so this runs once per renderer. The content path,
    // scale and style are taken over as they are now, and later changes to them in the manager or
    // link creator are not seen.
    FManager = aManager;
    FContentPath = aManager->GetLinkCreator()->GetContentPath();
    FScalePercentage = aManager->GetScalePercentage();
    FStyle = aManager->GetStyle();
    FImageDirectory = aManager->GetImageDirectory();
}

QString TppXHTMLRenderer::FindEqualImage(TppDrawCommand* aCommand)
{
    for (int32_t i = 0; i < FImageDirectory->GetItemCount(); ++i) {
        TppXHTMLImageDirectoryItem* item = FImageDirectory->GetItemForIndex(i);
        TppDrawCommand* stored = item->GetDrawCommand();
        // The class is compared first, so DrawCommandsEqual can count on two commands of the same
        // class. The first match wins.
        if (stored->ClassType() == aCommand->ClassType() && DrawCommandsEqual(stored, aCommand))
            return item->GetImageFileName();
    }
    return {};
}

std::unique_ptr<TppXHTMLInstructionImage> TppXHTMLRenderer::CreateImageInstruction(TppDrawCommand* aCommand)
{
    TRect rect = CalcDrawRect(aCommand);
    rect.Right = std::max(rect.Right, SaturatedInt32(int64_t(rect.Left) + 15));
    rect.Bottom = std::max(rect.Bottom, SaturatedInt32(int64_t(rect.Top) + 15));
    QString name = FindEqualImage(aCommand);
    if (name.isEmpty()) {
        name = CreateImageFile(aCommand, rect);
        // A picture-less img would show the browser's broken-image sign.
        if (name.isEmpty())
            return nullptr;
        // Without a copy the picture is shown this once but never offered for reuse. The item is
        // added only after the file was made, so a command that gave no picture leaves no entry.
        if (std::unique_ptr<TppDrawCommand> copy = CloneDrawCommand(aCommand))
            FImageDirectory->AddItem(std::move(copy), name);
    }
    // Reused and new pictures are both recorded, as the pages need either kind.
    FManager->UseImage(name);
    auto instruction = std::make_unique<TppXHTMLInstructionImage>();
    instruction->Image = name;
    instruction->ExpansionKey = aCommand->GetExpansionKey();
    instruction->Left = rect.Left;
    instruction->Top = rect.Top;
    instruction->Width = rect.Width();
    instruction->Height = rect.Height();
    return instruction;
}

std::unique_ptr<TppXHTMLInstruction> TppXHTMLRenderer::CreateBorderInstruction(TppDrawCommand* aCommand)
{
    TppDrawBorder border(nullptr);
    border.SetLeft(aCommand->GetLeft());
    border.SetTop(aCommand->GetTop());
    border.SetWidth(aCommand->GetWidth());
    border.SetHeight(aCommand->GetHeight());
    border.SetBorder(aCommand->GetBorder());
    TppXHTMLInstructionList instructions;
    if (TppXHTMLRenderer* renderer = FManager->GetRendererForDrawCommand(&border))
        renderer->GetInstructionsForDrawCommand(&border, instructions);
    // Only the first instruction is used; with no renderer or no instruction the result is null.
    return instructions.empty() ? nullptr : std::move(instructions.front());
}

// A 24-bit bitmap has no alpha, so the key colour alone marks the transparent parts. SaveAsGIF has
// to be given the same colour, and anything drawn in it turns transparent too.
std::unique_ptr<TBitmap> TppXHTMLRenderer::TransparentBitmap(const TRect& aRect, TColor aKeyColor)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(aRect.Width(), aRect.Height());
    bitmap->GetCanvas()->FillSolidRect(TRect{0, 0, aRect.Width(), aRect.Height()}, aKeyColor);
    bitmap->SetTransparentColor(aKeyColor);
    return bitmap;
}

QString TppXHTMLRenderer::SaveAsGIF(TBitmap& aBitmap, TColor aTransparentColor)
{
    const QString fileName = FImageDirectory->GetValidImageName() + QStringLiteral(".gif");
    QImage image = ConvertedImage(aBitmap.GetDib().ToQImage(), QImage::Format_ARGB32);
    if (aTransparentColor != clNone) {
        // Colours are compared without their alpha byte. A match is set to 0, which is fully
        // transparent in ARGB32; with clNone no pixel is changed.
        const QRgb key = qRgb(GetRValue(aTransparentColor), GetGValue(aTransparentColor), GetBValue(aTransparentColor));
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((row[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                    row[x] = 0;
        }
    }
    // Format_ARGB32 holds colours not multiplied by alpha, which is what Straight tells the
    // writer.
    ppWriteXHTMLFile(fileName, WriteGif(TDib::FromQImage(image), TDibAlpha::Straight), FManager->GetStagedFiles());
    return QFileInfo(fileName).fileName();
}

QString TppXHTMLRenderer::SaveAsJPEG(TBitmap& aBitmap)
{
    const QString fileName = FImageDirectory->GetValidImageName() + QStringLiteral(".jpg");
    // JPEG has no transparency, so the bitmap is written as it stands, key colour included.
    ppWriteXHTMLFile(fileName, WriteJpeg(aBitmap.GetDib()), FManager->GetStagedFiles());
    return QFileInfo(fileName).fileName();
}

// ---------------------------------------------------------------------------
// Manager

TppXHTMLRendererManager::TppXHTMLRendererManager(int32_t aScalePercentage, TppXHTMLStyle* aStyle,
                                                 TppXHTMLLinkCreator* aLinkCreator)
    : FScalePercentage(aScalePercentage), FStyle(aStyle), FLinkCreator(aLinkCreator)
{
    // Both checks come before ImageFolder, which already uses the link creator.
    if (!aLinkCreator)
        throw EPrintError(QStringLiteral("TppXHTMLRendererManager.Create: LinkCreator is nil"));
    if (!aStyle)
        throw EPrintError(QStringLiteral("TppXHTMLRendererManager.Create: Style is nil"));
    const QString folder = ImageFolder();
    FImageDirectory = TppXHTMLImageDirectory::Read(folder);
    // Pictures drawn at another scale would come out blurred or blocky.
    const QString scale = QStringLiteral("_Z%1_").arg(aScalePercentage);
    // The closing underscore matters: "_Z15_" is not found in "T3600_Z150_0001.gif". Going
    // backwards keeps the remaining indexes valid.
    for (int32_t i = FImageDirectory->GetItemCount() - 1; i >= 0; --i)
        if (!FImageDirectory->GetItemForIndex(i)->GetImageFileName().contains(scale))
            delete FImageDirectory->GetItemForIndex(i);
    FImageDirectory->SetFilePath(folder);
    // Seconds since midnight: at 01:00:00 and 100 percent the prefix is "T3600_Z100_". It can
    // recur on another day, and GetValidImageName then skips the names in use.
    FImageDirectory->SetFilePrefix(QStringLiteral("T%1_Z%2_")
                                       .arg(QTime::currentTime().msecsSinceStartOfDay() / 1000)
                                       .arg(aScalePercentage));
}

TppXHTMLRendererManager::~TppXHTMLRendererManager() = default;

QString TppXHTMLRendererManager::ImageFolder() const
{
    return FLinkCreator->GetContentPath() + FLinkCreator->GetImageFolderName() + u'/';
}

TppXHTMLRenderer* TppXHTMLRendererManager::GetRendererForDrawCommand(TppDrawCommand* aDrawCommand)
{
    TppXHTMLRenderer* renderer = TppRendererManager<TppXHTMLRenderer>::GetRendererForDrawCommand(aDrawCommand);
    // A renderer without a manager is new to this job and must be set up before a caller can use
    // it, since its scale and image directory come from there. The staged files are not copied but
    // asked from the manager at each write.
    if (renderer && !renderer->GetManager())
        renderer->Setup(this);
    return renderer;
}

void TppXHTMLRendererManager::SaveImageDirectory()
{
    // Call this after the last page: pictures added later would be missing from the saved
    // directory.
    FImageDirectory->Save(ImageFolder(), FStagedFiles);
}
