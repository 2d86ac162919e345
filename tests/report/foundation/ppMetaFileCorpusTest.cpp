// Every enhanced metafile of the folder named by VELMIRA_EMF_CORPUS (by
// default ours: pictures our metafile canvas recorded, LibreOffice's, and
// small ones between them holding every record kind) is read into draw
// commands and replayed onto a canvas. For each NAME.emf the test output
// folder gets, under "emf-corpus": NAME.commands.txt (a line per converted
// command: its class, a tab, its text or shape type), NAME.errors.txt (the
// reader's error log, an entry a line) and NAME.png (the canvas replay).

#include "platform/graphics/PainterCanvas.h"
#include "platform/rtl/Exceptions.h"
#include "report/foundation/ppMetaGraphics.h"
#include "tests/platform/graphics/MetafileTestSupport.h"
#include "tests/report/foundation/StringListItems.h"
#include "tests/support/TestOutput.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace {

QStringList CorpusFiles()
{
    QStringList folders;
    const QString named = qEnvironmentVariable("VELMIRA_EMF_CORPUS");
    if (named.isEmpty())
        folders << TestOutput::DataPath(QStringLiteral("emf")) << TestOutput::DataPath(QStringLiteral("images/emf"))
                << TestOutput::DataPath(QStringLiteral("fuzz/EmfFuzz"));
    else
        folders << named;
    QStringList files;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList({QStringLiteral("*.emf")}, QDir::Files, QDir::Name | QDir::IgnoreCase))
            files << dir.filePath(name);
    }
    return files;
}

void WriteLines(const QString& path, const QStringList& lines)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    for (const QString& line : lines)
        file.write(line.toUtf8() + '\n');
}

QString Describe(const TppDrawCommand& command)
{
    if (const auto* text = dynamic_cast<const TppDrawText*>(&command))
        return command.ClassName() + u'\t' + text->GetText();
    if (const auto* shape = dynamic_cast<const TppDrawShape*>(&command))
        return command.ClassName() + u'\t' + GetEnumName(shape->GetShapeType());
    return command.ClassName();
}

// The canvas replay at the picture's own size (within a screenful), on white.
QStringList ReplayOnCanvas(TMetafile& metafile, const QString& png)
{
    const int32_t width = std::clamp(metafile.GetWidth(), 1, 2000);
    const int32_t height = std::clamp(metafile.GetHeight(), 1, 2000);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    TppMetaFileReader reader;
    reader.SetMetafile(&metafile);
    {
        TPainterCanvas canvas(&image);
        TppCanvasMetaGraphics metaGraphics(&canvas);
        reader.Execute(&metaGraphics, {0, 0, width, height});
    }
    image.save(png);
    return Items(*reader.GetErrorLog());
}

} // namespace

TEST(ppMetaFileCorpus, EveryMetafileConvertsAndReplays)
{
    const QStringList files = CorpusFiles();
    ASSERT_FALSE(files.isEmpty());
    const QString output = TestOutput::Folder() + QStringLiteral("/emf-corpus");
    QDir().mkpath(output);
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        std::unique_ptr<TMetafile> metafile;
        try {
            metafile = LoadMetafile(file.readAll());
        } catch (const EInvalidGraphic& e) {
            ADD_FAILURE() << e.Message().toStdString();
            continue;
        }
        const QString name = output + u'/' + QFileInfo(path).completeBaseName();
        std::vector<std::unique_ptr<TppDrawCommand>> commands;
        TppMetaFileToDrawCommandConverter::Convert(metafile.get(), commands);
        QStringList lines;
        for (const auto& command : commands)
            lines << Describe(*command);
        WriteLines(name + QStringLiteral(".commands.txt"), lines);
        WriteLines(name + QStringLiteral(".errors.txt"), ReplayOnCanvas(*metafile, name + QStringLiteral(".png")));
    }
    std::cout << "EMF corpus: " << files.size() << " metafiles read" << std::endl;
}
