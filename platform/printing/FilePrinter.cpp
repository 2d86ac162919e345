/*
 * Describes a printer that writes PDF files and picks the names of those files. The folder and the
 * PNG switch are shared by the whole process under one lock; a value given by a call wins over the
 * environment, which is looked up afresh on each query until then. The capabilities are built anew
 * on each call, and an output name goes through DocumentFileBase before the folder is searched for
 * a free one.
 */
#include "platform/printing/FilePrinter.h"

#include "platform/printing/PaperSizes.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>
#include <optional>

namespace {

struct TFilePrinterSettings {
    std::mutex Lock;
    // No value means no call was made; an empty folder given by a call is a value and hides the
    // environment variable.
    std::optional<QString> Folder;
    std::optional<bool> PngPages;
};

TFilePrinterSettings& Settings()
{
    static TFilePrinterSettings settings;
    return settings;
}

// A quarter of an inch, in hundredths of a millimetre.
constexpr int32_t kMargin = 635;

TPrinterPaper Paper(const QString& name, const QString& media, int16_t code)
{
    // The code has to be in the standard table, as A4 and Letter are, for there to be a value to
    // dereference. Letter gives 2159 by 2794 tenths of a millimetre.
    const TStandardPaper paper = *FindStandardPaper(code);
    return {name,    media,   code,   PaperTenthsOfMM(paper, false), PaperTenthsOfMM(paper, true), kMargin,
            kMargin, kMargin, kMargin};
}

} // namespace

QString FilePrinterName()
{
    return QStringLiteral("Velmira File Printer");
}

void SetFilePrinterFolder(const QString& folder)
{
    std::lock_guard guard(Settings().Lock);
    Settings().Folder = folder;
}

QString FilePrinterFolder()
{
    std::lock_guard guard(Settings().Lock);
    if (Settings().Folder)
        return *Settings().Folder;
    return qEnvironmentVariable("VELMIRA_FILE_PRINTER_DIR");
}

void SetFilePrinterPngPages(bool on)
{
    std::lock_guard guard(Settings().Lock);
    Settings().PngPages = on;
}

bool FilePrinterPngPages()
{
    std::lock_guard guard(Settings().Lock);
    if (Settings().PngPages)
        return *Settings().PngPages;
    return qEnvironmentVariable("VELMIRA_FILE_PRINTER_PNG") == QLatin1String("1");
}

TPrinterCapabilities FilePrinterCapabilities()
{
    TPrinterCapabilities caps;
    caps.Papers = {Paper(QStringLiteral("A4"), QStringLiteral("iso_a4_210x297mm"), DMPAPER_A4),
                   Paper(QStringLiteral("Letter"), QStringLiteral("na_letter_8.5x11in"), DMPAPER_LETTER)};
    caps.Bins = {{QStringLiteral("Upper"), QStringLiteral("top"), DMBIN_UPPER},
                 {QStringLiteral("Lower"), QStringLiteral("bottom"), DMBIN_LOWER}};
    caps.Resolutions = {{300, 300}, {600, 600}};
    caps.Duplex = true;
    caps.Color = true;
    caps.Collate = true;
    caps.MaxCopies = 999;
    TDeviceMode& mode = caps.Defaults;
    mode.DeviceName = FilePrinterName();
    mode.Fields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES |
                  DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_YRESOLUTION | DM_COLOR | DM_DUPLEX | DM_COLLATE;
    // Relies on the order of Papers above, A4 first and Letter second. Any user paper other than
    // Letter gives A4.
    const TPrinterPaper& paper = UserPaperCode() == DMPAPER_LETTER ? caps.Papers[1] : caps.Papers[0];
    mode.PaperSize = paper.Code;
    mode.PaperWidth = static_cast<int16_t>(paper.Width);
    mode.PaperLength = static_cast<int16_t>(paper.Height);
    mode.DefaultSource = DMBIN_UPPER;
    mode.PrintQuality = 300;
    mode.YResolution = 300;
    mode.Collate = DMCOLLATE_TRUE;
    return caps;
}

QString DocumentFileBase(const QString& documentName)
{
    QString base = documentName.trimmed();
    for (QChar& c : base)
        if (c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
            c == u'>' || c == u'|' || c.unicode() < 32)
            c = u'_';
    // Also keeps the name from starting with a dot: ".x" becomes "document.x", and an empty name
    // "document".
    if (base.isEmpty() || base.startsWith(u'.'))
        base.prepend(QStringLiteral("document"));
    return base;
}

QString FilePrinterOutputName(const QString& documentName)
{
    const QString base = DocumentFileBase(documentName);
    const QDir folder(FilePrinterFolder());
    QString name = folder.filePath(base + QStringLiteral(".pdf"));
    // With "a.pdf" and "a-2.pdf" there, the result is "a-3.pdf". Nothing is created here, so the
    // name is not taken until the caller writes the file.
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = folder.filePath(QStringLiteral("%1-%2.pdf").arg(base).arg(n));
    return name;
}
