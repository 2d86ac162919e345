/*
 * Turns drawing on a canvas into a PDF, then hands it to the CUPS spooler or puts it in place of a
 * destination file. BeginDoc chooses between the two and opens the writer, StartPage lends the
 * canvas, and EndDoc closes the painters before it delivers, because the PDF is complete only
 * then. When page images are wanted too, a tee repeats the drawing on the printer's painter and on
 * an image's. Abort, or an error in EndDoc, discards the pages. A device mode set in mid-document
 * waits for the next page or the document's end.
 */
#include "platform/printing/PrintJob.h"

#include "platform/graphics/PainterCanvas.h"
#include "platform/printing/CupsLibrary.h"
#include "platform/printing/FilePrinter.h"
#include "platform/printing/PdfPrinter.h"
#include "platform/printing/PageLayout.h"
#include "platform/printing/PdfPageCopies.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QTemporaryFile>

#include <algorithm>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A call out of order is the program's fault, and says where it was made.
[[noreturn]] void CallError(const char* method, const QString& why)
{
    throw EPrinter(QStringLiteral("TPrintJob.%1: %2").arg(QLatin1String(method), why));
}

// What the user reads of a job that failed: the file or the printer, and why.
[[noreturn]] void JobError(const QString& message)
{
    throw EPrinter(message);
}

// ---------------------------------------------------------------------------
// The canvas of a document: one for all its pages, whose device values
// follow the page when a new device mode changes it.

class TPrinterCanvas : public TPainterCanvas {
    VELMIRA_CLASS(TPrinterCanvas, TPainterCanvas)

public:
    using TPainterCanvas::TPainterCanvas;

    // Changes the values in place, so a reference the program kept from an earlier page stays
    // valid when the page size changes.
    void SetCaps(const TDeviceCaps& caps)
    {
        SetDeviceCaps(caps);
        // What was visible was worked out for the previous page's size.
        StateChanged(TCanvasChange::ccClip);
    }
};

// An information context: it measures as the printer does and has no
// surface, so what is drawn on it goes nowhere, as on the platform.
class TPrinterInfoCanvas : public TCanvas {
    VELMIRA_CLASS(TPrinterInfoCanvas, TCanvas)

public:
    explicit TPrinterInfoCanvas(const TDeviceCaps& caps) : TCanvas(caps) {}

protected:
    void StateChanged(TCanvasChange) override {}
    void DoSaveDC() override {}
    void DoRestoreDC(int32_t) override {}
    void DoLineTo(int32_t, int32_t) override {}
    void DoPolyline(const std::vector<TPoint>&) override {}
    void DoPolyBezier(const std::vector<TPoint>&) override {}
    void DoPolygon(const std::vector<TPoint>&) override {}
    void DoPolyPolygon(const std::vector<std::vector<TPoint>>&) override {}
    void DoRectangle(const TRect&) override {}
    void DoEllipse(const TRect&) override {}
    void DoRoundRect(const TRect&, int32_t, int32_t) override {}
    void DoArc(TArcKind, const TRect&, const TPoint&, const TPoint&) override {}
    void DoPatBlt(const TRect&, uint32_t, const TBrushData&) override {}
    void DoFillRgn(const TRegion&, uint32_t, const TBrushData&) override {}
    void DoGradientFill(const std::vector<TTriVertex>&, const std::vector<TGradientRect>&, uint32_t) override
    {
    }
    // With no surface to read, a flood fill reports failure and a pixel reads as CLR_INVALID, as
    // GDI answers when it can do neither.
    bool DoFloodFill(int32_t, int32_t, TColor, int32_t) override { return false; }
    TColor DoGetPixel(int32_t, int32_t) override { return CLR_INVALID; }
    void DoSetPixel(int32_t, int32_t, TColor) override {}
    void DoStretchBlt(const TRect&, const TBlitSource&, const TRect&, uint32_t) override {}
    void DoTransparentBlt(const TRect&, const TBlitSource&, const TRect&, TColor) override {}
    void DoAlphaBlend(const TRect&, const TBlitSource&, const TRect&, const TBlendFunction&) override {}
    void DoExtTextOut(int32_t, int32_t, uint32_t, const TRect*, const QString&,
                      const std::vector<int32_t>&) override
    {
    }
};

// ---------------------------------------------------------------------------
// PNG pages: a device whose painter hands every call to the printer's
// painter and to the painter of the page's image, so both get the same page.

class TTeeEngine : public QPaintEngine {
public:
    // Painter is borrowed and must stay alive while it is in Targets. Base is applied after the
    // drawing's own transform: identity for the printer, the margin's offset for the image.
    struct TTarget {
        QPainter* Painter;
        QTransform Base;
    };

    // Claiming every feature keeps QPainter from emulating transforms, gradients or opacity before
    // a call gets here. Coordinates arrive untransformed, and each target applies the transform it
    // got through updateState.
    TTeeEngine() : QPaintEngine(AllFeatures) {}

    // The printer's painter comes first and stays for the document. The page image's painter is
    // pushed when a page starts and popped when it ends, so a pop without an open image would take
    // the printer away.
    std::vector<TTarget> Targets;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }

    // QPainter reports only what changed since the last call, which is why a target that joins
    // later needs CopyState first.
    void updateState(const QPaintEngineState& state) override
    {
        for (const TTarget& target : Targets)
            Apply(state, target);
    }
    void drawPath(const QPainterPath& path) override
    {
        for (const TTarget& target : Targets)
            target.Painter->drawPath(path);
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        for (const TTarget& target : Targets) {
            // A polyline stays open and unfilled. Of the closed modes only WindingMode needs the
            // winding rule; a convex outline fills the same under odd-even.
            if (mode == PolylineMode)
                target.Painter->drawPolyline(points, count);
            else
                target.Painter->drawPolygon(points, count,
                                            mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        }
    }
    void drawPixmap(const QRectF& rect, const QPixmap& pixmap, const QRectF& source) override
    {
        for (const TTarget& target : Targets)
            target.Painter->drawPixmap(rect, pixmap, source);
    }
    void drawImage(const QRectF& rect, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags flags) override
    {
        for (const TTarget& target : Targets)
            target.Painter->drawImage(rect, image, source, flags);
    }
    void drawTextItem(const QPointF& point, const QTextItem& item) override
    {
        for (const TTarget& target : Targets)
            target.Painter->drawTextItem(point, item);
    }

    // A painter joining in the middle of a document takes the state the
    // first painter has.
    static void CopyState(const QPainter& from, const TTarget& to)
    {
        QPainter& p = *to.Painter;
        p.setPen(from.pen());
        p.setBrush(from.brush());
        p.setBrushOrigin(from.brushOrigin());
        p.setFont(from.font());
        p.setBackground(from.background());
        p.setBackgroundMode(from.backgroundMode());
        p.setRenderHints(from.renderHints());
        p.setCompositionMode(from.compositionMode());
        p.setOpacity(from.opacity());
        // Set before the clip, because the clip path is in logical coordinates. With a Base that
        // moves by (100, 100), a clip starting at (0, 0) then starts at pixel (100, 100) of the
        // image.
        p.setTransform(from.transform() * to.Base);
        if (from.hasClipping())
            p.setClipPath(from.clipPath());
    }

private:
    static void Apply(const QPaintEngineState& state, const TTarget& target)
    {
        QPainter& p = *target.Painter;
        // The transform goes ahead of the clips, which are read in the coordinates in force when
        // they are set. The clip operation is passed on too, so an intersecting clip narrows what
        // each target already has.
        const DirtyFlags flags = state.state();
        if (flags & DirtyTransform)
            p.setTransform(state.transform() * target.Base);
        if (flags & DirtyPen)
            p.setPen(state.pen());
        if (flags & DirtyBrush)
            p.setBrush(state.brush());
        if (flags & DirtyBrushOrigin)
            p.setBrushOrigin(state.brushOrigin());
        if (flags & DirtyFont)
            p.setFont(state.font());
        if (flags & DirtyBackground)
            p.setBackground(state.backgroundBrush());
        if (flags & DirtyBackgroundMode)
            p.setBackgroundMode(state.backgroundMode());
        if (flags & DirtyHints)
            p.setRenderHints(state.renderHints());
        if (flags & DirtyCompositionMode)
            p.setCompositionMode(state.compositionMode());
        if (flags & DirtyOpacity)
            p.setOpacity(state.opacity());
        if (flags & DirtyClipRegion)
            p.setClipRegion(state.clipRegion(), state.clipOperation());
        if (flags & DirtyClipPath)
            p.setClipPath(state.clipPath(), state.clipOperation());
        if (flags & DirtyClipEnabled)
            p.setClipping(state.isClipEnabled());
    }
};

// Gives TeePainter a device that measures like the printer, so that sizes worked out from its
// resolution, such as those of fonts, suit the printed page. It holds no pixels of its own.
class TTeeDevice : public QPaintDevice {
public:
    TTeeEngine Engine;
    TPrinterMetrics Metrics;

    // Qt wants a mutable engine from a const method. The engine is a member, so a painter on this
    // device must end before the device is destroyed.
    QPaintEngine* paintEngine() const override { return const_cast<TTeeEngine*>(&Engine); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return Metrics.PrintableWidth;
        case PdmHeight:
            return Metrics.PrintableHeight;
        case PdmWidthMM:
            // This is 25.4 mm to the inch kept in integers: 4800 pixels at 600 per inch give 4800
            // * 254 / 6000 = 203 mm, with the fraction dropped.
            return Metrics.PrintableWidth * 254 / (Metrics.PixelsPerInchX * 10);
        case PdmHeightMM:
            return Metrics.PrintableHeight * 254 / (Metrics.PixelsPerInchY * 10);
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return Metrics.PixelsPerInchX;
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return Metrics.PixelsPerInchY;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return 0;
        }
    }
};

// The page image of a PNG page, painted while the page is open.
struct TPngPage {
    // Declared before the painter so that it is destroyed after it: a QPainter must not outlive
    // the device it paints on.
    QImage Image;
    QPainter Painter;
};

// The copies a device mode asks for, as many as the printer makes at most:
// the spooler refuses a job asking for more.
int32_t CopiesOf(const TPrinterCapabilities& caps, const TDeviceMode& mode)
{
    // A mode without DM_COPIES means one copy. With MaxCopies at 99, a request for 500 gives 99
    // and a request for 0 gives 1. MaxCopies must be at least 1, or the clamp has no valid range.
    return std::clamp<int32_t>(mode.Has(DM_COPIES) ? mode.Copies : 1, 1, caps.MaxCopies);
}

// The spooler's options for a device mode.
class TCupsOptions {
public:
    TCupsOptions(const TPrinterCapabilities& caps, const TDeviceMode& mode)
    {
        // Collation means something only with several copies, so a single copy sends none of these
        // three options. The last two state the same choice under two names and must agree.
        if (const int32_t copies = CopiesOf(caps, mode); copies > 1) {
            Add(CUPS_COPIES, QByteArray::number(copies));
            const bool collate = mode.Has(DM_COLLATE) && mode.Collate == DMCOLLATE_TRUE;
            Add("collate", collate ? "true" : "false");
            Add("multiple-document-handling",
                collate ? "separate-documents-collated-copies" : "separate-documents-uncollated-copies");
        }
        // An option goes out only if the mode's field bit is set; otherwise the queue's own
        // default applies. A duplex value other than the two tested counts as one-sided.
        if (mode.Has(DM_DUPLEX))
            Add(CUPS_SIDES, mode.Duplex == DMDUP_VERTICAL     ? CUPS_SIDES_TWO_SIDED_PORTRAIT
                            : mode.Duplex == DMDUP_HORIZONTAL ? CUPS_SIDES_TWO_SIDED_LANDSCAPE
                                                              : CUPS_SIDES_ONE_SIDED);
        if (mode.Has(DM_COLOR))
            Add(CUPS_PRINT_COLOR_MODE, mode.Color == DMCOLOR_MONOCHROME ? CUPS_PRINT_COLOR_MODE_MONOCHROME
                                                                        : CUPS_PRINT_COLOR_MODE_COLOR);
        // A bin the capabilities do not list gives null, and the choice of tray is left to the
        // queue.
        if (const TPrinterBin* bin = mode.Has(DM_DEFAULTSOURCE) ? caps.FindBin(mode.DefaultSource) : nullptr)
            Add(CUPS_MEDIA_SOURCE, bin->Source.toUtf8());
        const TPrinterPaper paper = ChosenPaper(caps, mode);
        Add(CUPS_MEDIA, paper.Media.isEmpty() ? CustomMedia(paper) : paper.Media.toUtf8());
    }
    ~TCupsOptions()
    {
        if (FOptions)
            Cups().cupsFreeOptions(FCount, FOptions);
    }
    // A copy would free the same option array twice.
    TCupsOptions(const TCupsOptions&) = delete;
    TCupsOptions& operator=(const TCupsOptions&) = delete;

    int Count() const { return FCount; }
    cups_option_t* Options() const { return FOptions; }

private:
    // A size of the job's own, which the printer takes as a custom media
    // size ("custom_210x99mm_210x99mm") instead of its default paper.
    static QByteArray CustomMedia(const TPrinterPaper& paper)
    {
        char keyword[IPP_MAX_NAME] = {};
        // pwgFormatSizeName takes hundredths of a millimetre and the paper is held in tenths: 2100
        // by 990 becomes 21000 by 9900, written 210x99mm. A failure gives an empty value, which
        // Add leaves out.
        if (!Cups().pwgFormatSizeName(keyword, sizeof keyword, "custom", nullptr, paper.Width * 10,
                                      paper.Height * 10, "mm"))
            return {};
        return QByteArray(keyword);
    }

    void Add(const char* name, const QByteArray& value)
    {
        // The array may move as it grows, so the call takes the pointer's address and returns the
        // new count. CUPS keeps its own copies of the strings, so temporaries will do as values.
        if (!value.isEmpty())
            FCount = Cups().cupsAddOption(name, value.constData(), FCount, &FOptions);
    }

    int FCount = 0;
    cups_option_t* FOptions = nullptr;
};

} // namespace

VELMIRA_CLASS_INFO(TPrinterCanvas, table) {}
VELMIRA_CLASS_INFO(TPrinterInfoCanvas, table) {}

struct TPrintJob::TImpl {
    QString PrinterName;
    TPrinterCapabilities Caps;
    TDeviceMode Mode;
    // Set while a document is open and taken over by BeginPage or Finish. Until then Mode, Page
    // and Metrics go on describing the page already begun.
    std::optional<TDeviceMode> PendingMode;
    TPrinterPage Page;
    TPrinterMetrics Metrics;

    // The open document.
    bool Printing = false;
    bool PageOpen = false;
    int32_t PageNumber = 0;
    QString DocumentName;
    QString Destination; // the file to write; empty: the spooler
    // The pages: a spooler's job in the temporary folder, a file's beside
    // the file it replaces (a link's target), hidden and swept after a crash.
    std::unique_ptr<QTemporaryFile> Pdf;
    std::unique_ptr<TFileReplacement> Output;
    std::unique_ptr<QPrinter> Printer;
    QPainter PrinterPainter;
    std::unique_ptr<TTeeDevice> Tee;
    QPainter TeePainter;
    std::unique_ptr<TPngPage> Png;
    std::unique_ptr<TPrinterCanvas> Canvas;
    // Images saved for the document, in page order. They remain after a successful EndDoc for the
    // program to read; Drop deletes the files.
    std::vector<QString> PngFiles;
    // Filled only once the destination has been replaced, so it stays empty for a document that
    // was spooled, failed or had no pages.
    QString OutputFileName;

    // The one place that changes these three, because Page and Metrics are worked out from Mode
    // and must not drift from it.
    void TakeMode(const TDeviceMode& mode)
    {
        Mode = mode;
        Page = PrinterPage(Caps, mode);
        Metrics = MetricsOf(Page);
    }

    bool Color() const { return Caps.Color && !(Mode.Has(DM_COLOR) && Mode.Color == DMCOLOR_MONOCHROME); }

    // A file named by the caller wins, then the file printer's folder, then the PDF printer's
    // question to the user. If none applies, Destination stays empty, and that sends the document
    // to the spooler. An EAbort from the question passes through to BeginDoc's caller.
    void OpenPdf(const QString& outputFile)
    {
        if (!outputFile.isEmpty())
            Destination = outputFile;
        else if (PrinterName == FilePrinterName() && !FilePrinterFolder().isEmpty())
            Destination = FilePrinterOutputName(DocumentName);
        else if (IsPdfPrinter(PrinterName))
            Destination = PdfPrinterFileName(DocumentName);
        if (Destination.isEmpty()) {
            // The PDF writer and the spooler reach the job's file by its
            // name: it lies in the program's own folder, which no other user
            // can swap for a link, never in the shared temporary folder.
            QString folder;
            try {
                folder = GetPrivateTempPath();
            } catch (const EInOutError& error) {
                JobError(error.Message());
            }
            Pdf = std::make_unique<QTemporaryFile>(folder + QStringLiteral("velmira-job-XXXXXX.pdf"));
            if (!Pdf->open())
                JobError(FileCreateErrorMessage(folder, LocalSystemMessage(Pdf->errorString())));
            // Closing keeps the file and its name, so the PDF writer can open it by name. The file
            // is removed when Pdf is destroyed.
            Pdf->close();
        } else {
            try {
                Output = std::make_unique<TFileReplacement>(Destination);
            } catch (const EFCreateError& error) {
                JobError(error.Message());
            }
        }
        Printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        Printer->setOutputFormat(QPrinter::PdfFormat);
        Printer->setOutputFileName(PdfFileName());
        Printer->setResolution(Page.PixelsPerInch);
        // The painter's origin is then the corner of the printable area, as the canvas's device
        // values have it, not the corner of the paper.
        Printer->setFullPage(false);
        Printer->setDocName(DocumentName);
        Printer->setCreator(QStringLiteral("Velmira"));
        Printer->setPageLayout(Page.Layout);
    }

    void BeginPage()
    {
        // The layout has to change before the page starts, because QPrinter applies it from the
        // next page it opens.
        if (PendingMode) {
            TakeMode(*PendingMode);
            PendingMode.reset();
            Printer->setPageLayout(Page.Layout);
        }
        // Beginning the painter opens the first page by itself, so newPage is called from the
        // second page on; calling it for the first would leave a blank sheet in front.
        if (!PrinterPainter.isActive()) {
            if (!PrinterPainter.begin(Printer.get()))
                JobError(WriteFailure());
        } else if (!Printer->newPage()) {
            JobError(WriteFailure());
        }
        // Comes before the canvas is made: it creates Tee, and the canvas is tied to its painter
        // from the first page to the last.
        if (PngPages())
            BeginPngPage();
        const TDeviceCaps caps = PrinterDeviceCaps(Metrics, Color());
        if (!Canvas)
            Canvas = std::make_unique<TPrinterCanvas>(Tee ? &TeePainter : &PrinterPainter, caps);
        else
            Canvas->SetCaps(caps);
    }

    bool PngPages() const { return FilePrinterPngPages() && !Destination.isEmpty(); }

    // The PDF writer keeps the system's reason for a write the disk refused
    // to itself: one more byte at the end of the pages' file asks the disk
    // again (a full disk, a file too large), and the message names the
    // user's file, not the temporary one.
    QString PdfFileName() const { return Output ? Output->GetTempFileName() : Pdf->fileName(); }

    QString WriteFailure() const
    {
        // Stays the reason when the file cannot be opened or the extra byte is written and removed
        // without trouble.
        int error = EIO;
        const int file = ::open(QFile::encodeName(PdfFileName()).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (file >= 0) {
            struct stat info {};
            // The size is taken before the extra byte is written, so that a byte that fits can be
            // cut off again.
            const bool sized = ::fstat(file, &info) == 0;
            if (::write(file, "\n", 1) != 1)
                error = errno;
            else if (sized && ::ftruncate(file, info.st_size) != 0)
                error = errno;
            ::close(file);
        }
        return FileWriteErrorMessage(Destination.isEmpty() ? PdfFileName() : Destination, SysErrorMessage(error));
    }

    void BeginPngPage()
    {
        if (!Tee) {
            Tee = std::make_unique<TTeeDevice>();
            Tee->Metrics = Metrics;
            // No offset for the printer, whose painter already starts at the printable corner. Tee
            // lasts until ClosePainters, and later pages only add their image.
            Tee->Engine.Targets.push_back({&PrinterPainter, QTransform()});
            TeePainter.begin(Tee.get());
        }
        Png = std::make_unique<TPngPage>();
        // The image covers the whole sheet, margins included, while the canvas covers only the
        // printable part.
        Png->Image = QImage(Metrics.PaperWidth, Metrics.PaperHeight, QImage::Format_RGB32);
        // Images hold their resolution in dots per metre: 600 per inch / 0.0254 rounds to 23622.
        Png->Image.setDotsPerMeterX(qRound(Metrics.PixelsPerInchX / 0.0254));
        Png->Image.setDotsPerMeterY(qRound(Metrics.PixelsPerInchY / 0.0254));
        Png->Image.fill(Qt::white);
        Png->Painter.begin(&Png->Image);
        // With a printable area that starts at (100, 120), the canvas's (0, 0) lands on pixel
        // (100, 120) of the image.
        const TTeeEngine::TTarget target{
            &Png->Painter, QTransform::fromTranslate(Metrics.PrintableLeft, Metrics.PrintableTop)};
        // Set while the painter has no transform yet, so the rectangle is in image pixels;
        // CopyState brings the transform afterwards.
        Png->Painter.setClipRect(QRect(Metrics.PrintableLeft, Metrics.PrintableTop, Metrics.PrintableWidth,
                                       Metrics.PrintableHeight));
        TTeeEngine::CopyState(PrinterPainter, target);
        Tee->Engine.Targets.push_back(target);
    }

    void EndPngPage()
    {
        if (!Png)
            return;
        // Taken off before its painter ends, so that the engine never holds a finished painter.
        Tee->Engine.Targets.pop_back();
        Png->Painter.end();
        // Page 3 of /tmp/report.pdf becomes /tmp/report-p0003.png. Only a lower-case .pdf is taken
        // off; any other ending stays in the name.
        const QString name =
            QStringLiteral("%1-p%2.png")
                .arg(Destination.chopped(Destination.endsWith(QLatin1String(".pdf")) ? 4 : 0))
                .arg(PageNumber, 4, 10, QLatin1Char('0'));
        QImageWriter writer(name, "PNG");
        const bool saved = writer.write(Png->Image);
        // Released before the error is raised: Drop calls ClosePainters, which would take another
        // target off the engine if Png were still set.
        Png.reset();
        if (!saved)
            JobError(FileWriteErrorMessage(name, LocalSystemMessage(writer.device() ? writer.device()->errorString()
                                                                                    : writer.errorString())));
        PngFiles.push_back(name);
    }

    // Ends the painters; the pages are in the PDF file then.
    void ClosePainters()
    {
        // Reached with a page still open, as when Abort comes between StartPage and EndPage: its
        // image is thrown away unsaved.
        if (Png) {
            Tee->Engine.Targets.pop_back();
            Png->Painter.end();
            Png.reset();
        }
        // Each goes before what it uses: the canvas before the painters, TeePainter before its
        // device, PrinterPainter before Printer. Ending PrinterPainter also makes the writer
        // finish the PDF.
        Canvas.reset();
        if (TeePainter.isActive())
            TeePainter.end();
        Tee.reset();
        if (PrinterPainter.isActive())
            PrinterPainter.end();
        Printer.reset();
    }

    void Deliver()
    {
        if (Destination.isEmpty())
            Spool();
        else
            WriteDestination();
    }

    void Spool()
    {
        // Mode is that of the last page started; one still pending is not taken over until Finish.
        // It sets copies, sides and paper for the whole job.
        const TCupsOptions options(Caps, Mode);
        // The queue's name ends at the slash, and what follows names an instance: "Office/Draft"
        // prints on "Office".
        const QByteArray printer = PrinterName.section(u'/', 0, 0).toUtf8();
        // Returns the job's number, or 0 for a refusal. The file's contents have gone to the
        // spooler by then, so Finish can delete it.
        const int id = Cups().cupsPrintFile2(
            CUPS_HTTP_DEFAULT, printer.constData(), QFile::encodeName(Pdf->fileName()).constData(),
            DocumentName.toUtf8().constData(), options.Count(), options.Options());
        if (id == 0)
            JobError(QStringLiteral("A impressora \"%1\" recusou o documento \"%2\". %3")
                         .arg(PrinterName, DocumentName, QString::fromUtf8(Cups().cupsLastErrorString())));
    }

    // The PDF writer does not tell of a write the disk refused, so the pages
    // are read back before they replace the destination: a file cut short
    // leaves the destination as it was and fails the job.
    void WriteDestination()
    {
        QFile part(PdfFileName());
        if (!part.open(QIODevice::ReadWrite))
            JobError(FileWriteErrorMessage(Destination, LocalSystemMessage(part.errorString())));
        const QByteArray pdf = part.readAll();
        if (!PdfIsWhole(pdf))
            JobError(WriteFailure());
        const int32_t copies = CopiesOf(Caps, Mode);
        if (copies > 1) {
            const QByteArray written = CopiesOfPages(pdf, copies);
            // The reading left the position at the end, so only the appended update is written:
            // 10000 bytes read and 10300 returned write 300. The flush brings out a disk error
            // before the file replaces the destination.
            if (part.write(written.mid(pdf.size())) != written.size() - pdf.size() || !part.flush())
                JobError(FileWriteErrorMessage(Destination, LocalSystemMessage(part.errorString())));
        }
        part.close();
        try {
            Output->Commit();
        } catch (const EFCreateError& error) {
            JobError(error.Message());
        }
        OutputFileName = Destination;
    }

    QByteArray CopiesOfPages(const QByteArray& pdf, int32_t copies) const
    {
        try {
            return PdfPageCopies(pdf, copies, Mode.Has(DM_COLLATE) && Mode.Collate == DMCOLLATE_TRUE);
        } catch (const EPrinter& error) {
            JobError(QStringLiteral("As cópias de \"%1\" não puderam ser feitas: %2").arg(Destination, error.Message()));
        }
    }

    // The painters close first, because they still write to the file that Pdf or Output then gives
    // up. Output goes without a Commit, and the images saved for earlier pages are deleted too.
    void Drop()
    {
        ClosePainters();
        Pdf.reset();
        Output.reset();
        for (const QString& png : PngFiles)
            QFile::remove(png);
        PngFiles.clear();
        Finish();
    }

    // Ends a document after success and failure alike. PngFiles and OutputFileName are left for
    // the program to read until the next BeginDoc, and a mode still pending is taken over for the
    // next document.
    void Finish()
    {
        Pdf.reset();
        Output.reset();
        Printing = false;
        PageOpen = false;
        PageNumber = 0;
        if (PendingMode) {
            TakeMode(*PendingMode);
            PendingMode.reset();
        }
    }
};

TPrintJob::TPrintJob(const QString& printerName, const TDeviceMode& mode) : FImpl(std::make_unique<TImpl>())
{
    std::optional<TPrinterCapabilities> caps = PrinterCapabilities(printerName);
    if (!caps)
        JobError(QStringLiteral("A impressora \"%1\" não está instalada.").arg(printerName));
    FImpl->PrinterName = printerName;
    FImpl->Caps = std::move(*caps);
    FImpl->TakeMode(mode);
}

TPrintJob::~TPrintJob()
{
    // The method, not the global Abort that raises EAbort: a document still open is discarded, not
    // delivered.
    Abort();
}

const QString& TPrintJob::GetPrinterName() const
{
    return FImpl->PrinterName;
}

const TPrinterCapabilities& TPrintJob::GetCapabilities() const
{
    return FImpl->Caps;
}

const TDeviceMode& TPrintJob::GetDeviceMode() const
{
    // Answers the mode last asked for, even while GetMetrics still describes the page begun under
    // the one before.
    return FImpl->PendingMode ? *FImpl->PendingMode : FImpl->Mode;
}

void TPrintJob::SetDeviceMode(const TDeviceMode& mode)
{
    if (FImpl->Printing)
        FImpl->PendingMode = mode;
    else
        FImpl->TakeMode(mode);
}

const TPrinterMetrics& TPrintJob::GetMetrics() const
{
    return FImpl->Metrics;
}

void TPrintJob::BeginDoc(const QString& documentName, const QString& outputFile)
{
    if (FImpl->Printing)
        CallError("BeginDoc", QStringLiteral("um documento já está aberto"));
    FImpl->DocumentName = documentName;
    FImpl->Destination.clear();
    FImpl->OutputFileName.clear();
    // The names are forgotten, not the files: if they were kept, an Abort of the new document
    // would delete the images of the previous one.
    FImpl->PngFiles.clear();
    FImpl->OpenPdf(outputFile);
    // Set only after OpenPdf succeeds, so a refused file or a cancelled question leaves no
    // document open and BeginDoc can be called again.
    FImpl->Printing = true;
    FImpl->PageNumber = 0;
}

TCanvas& TPrintJob::StartPage()
{
    if (!FImpl->Printing || FImpl->PageOpen)
        CallError("StartPage", FImpl->Printing ? QStringLiteral("uma página já está aberta")
                                              : QStringLiteral("nenhum documento está aberto"));
    ++FImpl->PageNumber;
    FImpl->BeginPage();
    FImpl->PageOpen = true;
    // The same canvas serves all pages of the document and is destroyed with the painters, so the
    // reference must not be used after EndDoc or Abort.
    return *FImpl->Canvas;
}

void TPrintJob::EndPage()
{
    if (!FImpl->PageOpen)
        CallError("EndPage", QStringLiteral("nenhuma página está aberta"));
    // Cleared first, so a failure to save the image does not leave the page open; the document
    // stays open for EndDoc or Abort. The PDF's own page ends later, when the next one starts or
    // the painters close.
    FImpl->PageOpen = false;
    FImpl->EndPngPage();
}

void TPrintJob::EndDoc()
{
    if (!FImpl->Printing)
        CallError("EndDoc", QStringLiteral("nenhum documento está aberto"));
    try {
        if (FImpl->PageOpen)
            EndPage();
        // A document without pages is neither spooled nor written to its destination.
        const bool anyPage = FImpl->PageNumber > 0;
        FImpl->ClosePainters();
        if (anyPage)
            FImpl->Deliver();
    } catch (...) {
        // The job is closed before the caller sees the error, so no Abort is needed and another
        // document can start.
        FImpl->Drop();
        throw;
    }
    FImpl->Finish();
}

void TPrintJob::Abort()
{
    if (FImpl->Printing)
        FImpl->Drop();
}

bool TPrintJob::GetPrinting() const
{
    return FImpl->Printing;
}

bool TPrintJob::GetPageOpen() const
{
    return FImpl->PageOpen;
}

int32_t TPrintJob::GetPageNumber() const
{
    return FImpl->PageNumber;
}

TCanvas* TPrintJob::GetCanvas() const
{
    // Null until a document's first page and again after its end; between pages it still points to
    // the canvas.
    return FImpl->Canvas.get();
}

const QString& TPrintJob::GetOutputFileName() const
{
    return FImpl->OutputFileName;
}

const std::vector<QString>& TPrintJob::GetPngFiles() const
{
    return FImpl->PngFiles;
}

TDeviceCaps PrinterDeviceCaps(const TPrinterMetrics& metrics, bool color)
{
    TDeviceCaps caps;
    caps.Technology = DT_RASPRINTER;
    // The resolution is that of the printable area and the physical values are the paper's: a
    // sheet 4960 pixels wide with margins of 100 gives HorzRes 4760, PhysicalWidth 4960 and
    // PhysicalOffsetX 100.
    caps.HorzRes = metrics.PrintableWidth;
    caps.VertRes = metrics.PrintableHeight;
    caps.LogPixelsX = metrics.PixelsPerInchX;
    caps.LogPixelsY = metrics.PixelsPerInchY;
    caps.BitsPixel = color ? 24 : 1;
    caps.PhysicalWidth = metrics.PaperWidth;
    caps.PhysicalHeight = metrics.PaperHeight;
    caps.PhysicalOffsetX = metrics.PrintableLeft;
    caps.PhysicalOffsetY = metrics.PrintableTop;
    return caps;
}

std::unique_ptr<TCanvas> CreatePrinterInfoCanvas(const TPrinterMetrics& metrics, bool color)
{
    return std::make_unique<TPrinterInfoCanvas>(PrinterDeviceCaps(metrics, color));
}
