#pragma once
// The pages and draw commands the spreadsheet tests share, and the outside
// readers of the workbooks they write: python3-xlrd and
// python3-olefile through read_xls.py, and LibreOffice's converter. Each
// answers nothing when its tool is missing, so the test can skip.

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFileDevice.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/pdf/ppPDFDevice.h"
#include "tests/support/TestOutput.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

// A page 100 mm high, margins of 10 mm.
inline std::unique_ptr<TppPage> NewPage(int32_t aPageNo, bool aLastPage)
{
    auto page = std::make_unique<TppPage>(nullptr);
    TppPrinterSetup& setup = *page->GetPrinterSetup();
    setup.SetUnits(utMMThousandths);
    setup.SetPaperWidth(210000);
    setup.SetPaperHeight(100000);
    for (auto margin : {&TppPrinterSetup::SetMarginLeft, &TppPrinterSetup::SetMarginRight,
                        &TppPrinterSetup::SetMarginTop, &TppPrinterSetup::SetMarginBottom})
        (setup.*margin)(10000);
    page->SetAbsolutePageNo(aPageNo);
    page->SetLastPage(aLastPage);
    page->SetFinal(true);
    return page;
}

// A detail text of the main report: row aRow, column aColumn of the data.
inline TppDrawText* AddText(TppPage& aPage, int32_t aRow, int32_t aColumn, TppDataType aType, const Variant& aValue,
                     const QString& aText, TppBandType aBand = btDetail)
{
    auto* text = new TppDrawText(nullptr);
    text->SetLeft(10000 + aColumn * 30000);
    text->SetTop(15000 + aRow * 6000);
    text->SetWidth(28000);
    text->SetHeight(5000);
    text->SetTransparent(true);
    text->SetBandType(aBand);
    text->SetBandSaveNo(aBand == btDetail ? 2 : 1);
    text->SetRowSaveNo(aRow);
    text->SetComponentSaveNo(aColumn);
    text->SetDataType(aType);
    text->SetValue(aValue);
    text->SetText(aText);
    text->SetPage(&aPage);
    return text;
}

inline std::unique_ptr<TBitmap> Square(TColor aColor)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(40, 40);
    bitmap->GetCanvas()->GetBrush()->SetColor(aColor);
    bitmap->GetCanvas()->FillRect(TRect{0, 0, 40, 40});
    return bitmap;
}

inline TppDrawImage* AddImage(TppPage& aPage, int32_t aTop, const QString& aName, TGraphic* aGraphic, bool aStretch)
{
    auto* image = new TppDrawImage(nullptr);
    image->SetLeft(20000);
    image->SetTop(aTop);
    image->SetWidth(15000);
    image->SetHeight(8000);
    image->SetStretch(aStretch);
    image->SetImageName(aName);
    image->GetPicture()->SetGraphic(aGraphic);
    image->SetPage(&aPage);
    return image;
}

// An output that takes nothing: every write comes up short.
class TFullStream : public TStream {
public:
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
    void SetSize(int64_t) override {}
};

// Every file under the folder, hidden ones too, by its path below it, with
// its bytes: what an export that fails must leave as it was.
inline std::map<QString, QByteArray> FolderFiles(const QString& aFolder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(aFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        files[QDir(aFolder).relativeFilePath(path)] = file.readAll();
    }
    return files;
}

// The pages through a file device as a print job does; a failure cancels
// the job.
inline void Export(TppFileDevice& aDevice, const QString& aFileName, const std::vector<TppPage*>& aPages)
{
    aDevice.SetFileName(aFileName);
    aDevice.StartJob();
    try {
        for (TppPage* page : aPages)
            aDevice.ReceivePage(page);
        aDevice.EndJob();
    } catch (...) {
        aDevice.CancelJob();
        throw;
    }
}

// The PDF device's file of the same pages, written beside an export for
// the readers and the eye to compare.
inline void ExportPdf(const QString& aFileName, const std::vector<TppPage*>& aPages)
{
    RegisterPDFClasses();
    TppPDFDevice pdf(nullptr);
    pdf.GetPDFSettings()->SetFontEncoding(feUnicode);
    pdf.GetPDFSettings()->SetEmbedFontOptions(TppPDFEmbedFontOptions{efAllFonts, efUseSubset});
    Export(pdf, aFileName, aPages);
}

inline std::optional<QString> RunProgram(const QString& aTool, const QStringList& aArguments, int aTimeoutMs = 120000)
{
    const QString program = QStandardPaths::findExecutable(aTool);
    if (program.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(program, aArguments);
    process.waitForFinished(aTimeoutMs);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 0) << aTool.toStdString() << ": " << errors.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What olefile and xlrd read (see read_xls.py): one workbook, or several
// in one run of the reader.
inline std::optional<QJsonDocument> ReadWorkbooks(const QStringList& aFileNames)
{
    const std::optional<QString> output = RunProgram(
        QStringLiteral("python3"),
        QStringList{TestOutput::SourcePath(QStringLiteral("tests/report/export/scripts/read_xls.py"))} + aFileNames);
    if (!output || output->trimmed() == QStringLiteral("SKIP"))
        return std::nullopt;
    return QJsonDocument::fromJson(output->toUtf8());
}

inline std::optional<QJsonObject> ReadWorkbook(const QString& aFileName)
{
    const std::optional<QJsonDocument> read = ReadWorkbooks({aFileName});
    return read ? std::optional<QJsonObject>(read->object()) : std::nullopt;
}

// The cell read at the row and column; empty when there is none.
inline QJsonObject CellAt(const QJsonObject& aBook, int aRow, int aCol)
{
    for (const QJsonValue& cell : aBook[QStringLiteral("cells")].toArray())
        if (cell[QStringLiteral("row")].toInt() == aRow && cell[QStringLiteral("col")].toInt() == aCol)
            return cell.toObject();
    return {};
}

// The files converted by one LibreOffice run into a folder of its own (the
// first file's name and "-lo"); the converted files' names in their order,
// or nothing without LibreOffice. Starting LibreOffice takes most of the
// time of a conversion, so files converted alike go together; their names
// differ before the extension.
inline std::optional<QStringList> LibreOfficeConvertAll(const QStringList& aFileNames, const QString& aFormat)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        return std::nullopt;
    const QFileInfo first(aFileNames.front());
    const QString folder = first.absolutePath() + QLatin1Char('/') + first.completeBaseName() + QStringLiteral("-lo");
    QDir().mkpath(folder);
    RunProgram(QStringLiteral("soffice"),
               QStringList{QStringLiteral("-env:UserInstallation=file://") + folder + QStringLiteral("/profile"),
                           QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                           aFormat, QStringLiteral("--outdir"), folder} +
                   aFileNames,
               300000);
    QStringList converted;
    for (const QString& fileName : aFileNames)
        converted << folder + QLatin1Char('/') + QFileInfo(fileName).completeBaseName() + QLatin1Char('.') +
                         aFormat.section(QLatin1Char(':'), 0, 0);
    return converted;
}

// The file converted by LibreOffice into a folder of its own; the
// converted file's name, or nothing without LibreOffice.
inline std::optional<QString> LibreOfficeConvert(const QString& aFileName, const QString& aFormat)
{
    const std::optional<QStringList> converted = LibreOfficeConvertAll({aFileName}, aFormat);
    if (!converted)
        return std::nullopt;
    return converted->front();
}

inline std::optional<QString> ConvertWithLibreOffice(const QString& aFileName, const QString& aFormat)
{
    const std::optional<QString> converted = LibreOfficeConvert(aFileName, aFormat);
    if (!converted)
        return std::nullopt;
    QFile file(*converted);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << converted->toStdString();
    return QString::fromUtf8(file.readAll());
}

struct TDrawingCount {
    int Pictures = 0;
    int Shapes = 0;
};

// The pictures and shapes LibreOffice found, counted in its .xlsx.
inline std::optional<TDrawingCount> LibreOfficeDrawing(const QString& aFileName)
{
    const std::optional<QString> converted = LibreOfficeConvert(aFileName, QStringLiteral("xlsx"));
    if (!converted)
        return std::nullopt;
    const std::optional<QString> counts = RunProgram(
        QStringLiteral("python3"), {TestOutput::SourcePath(QStringLiteral("tests/report/export/scripts/count_drawing.py")),
                                    *converted});
    if (!counts)
        return std::nullopt;
    const QStringList parts = counts->split(QLatin1Char(' '));
    if (parts.size() != 2)
        return TDrawingCount{-1, -1};
    return TDrawingCount{parts[0].toInt(), parts[1].trimmed().toInt()};
}
