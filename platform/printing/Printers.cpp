/*
 * Lists the installed printers and answers what each can do, what state it is in and what page a
 * device mode gives on it. A printer name is tried as the file printer, then as the PDF printer,
 * and then looked up in the CUPS spooler. Spooler answers are copied into Qt strings and plain
 * numbers while small owner objects hold the library's data, so results outlive the release of
 * that data. Capabilities are gathered in a fixed order, papers, bins, resolutions and flags
 * before the defaults, because the defaults are chosen from what was gathered. The one piece of
 * shared state is the flag that hides the spooler, which the spooler queries test before they call
 * the library.
 */
#include "platform/printing/Printers.h"

#include "platform/printing/CupsLibrary.h"
#include "platform/printing/FilePrinter.h"
#include "platform/printing/PageLayout.h"
#include "platform/printing/PaperSizes.h"
#include "platform/printing/PdfPrinter.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <set>
#include <span>

namespace {

// Atomic, so one thread may switch it while another looks printers up. Each spooler query reads it
// once at its start, so a change counts from the next query on and does not interrupt one already
// running.
std::atomic<bool> SpoolerHidden = false;

// ---------------------------------------------------------------------------
// The spooler's destinations

struct TDests {
    int Count = 0;
    cups_dest_t* Items = nullptr;

    // The count and the array come from one call and are released together with that same count.
    // Copying is deleted because two owners would free the same array twice.
    TDests() { Count = Cups().cupsGetDests2(CUPS_HTTP_DEFAULT, &Items); }
    ~TDests() { Cups().cupsFreeDests(Count, Items); }
    TDests(const TDests&) = delete;
    TDests& operator=(const TDests&) = delete;

    // A negative count is taken as 0, since its conversion to size_t would give a span of enormous
    // length.
    std::span<cups_dest_t> All() const { return {Items, static_cast<std::size_t>(std::max(Count, 0))}; }
};

// "queue" or "queue/instance", as lpoptions names an instance.
QString DestName(const cups_dest_t& dest)
{
    // A queue "office" with the instance "draft" becomes "office/draft", the form that TDestInfo
    // splits again at the slash. Both functions must keep the same separator.
    QString name = QString::fromUtf8(dest.name);
    if (dest.instance)
        name += u'/' + QString::fromUtf8(dest.instance);
    return name;
}

int PrinterType(const cups_dest_t& dest)
{
    // The option is a decimal number in text form whose bits are the CUPS_PRINTER_* flags. Without
    // it the answer is 0, so each flag test on it fails.
    const char* type = Cups().cupsGetOption("printer-type", dest.num_options, dest.options);
    return type ? std::atoi(type) : 0;
}

std::vector<TPrinterEntry> SpoolerPrinters()
{
    std::vector<TPrinterEntry> printers;
    if (SpoolerHidden || !CupsAvailable())
        return printers;
    const TDests dests;
    for (const cups_dest_t& dest : dests.All())
        printers.push_back({DestName(dest), (PrinterType(dest) & CUPS_PRINTER_REMOTE) != 0});
    return printers;
}

QString SpoolerDefault()
{
    if (SpoolerHidden || !CupsAvailable())
        return {};
    // The list lives until the function returns, and DestName makes its own copy of the name, so
    // the returned string does not depend on it. With no destination marked as default the answer
    // is empty, and DefaultPrinterName falls back to the first printer listed.
    const TDests dests;
    for (const cups_dest_t& dest : dests.All())
        if (dest.is_default)
            return DestName(dest);
    return {};
}

// ---------------------------------------------------------------------------
// Capabilities of a spooler queue

// The queue and what the spooler says it supports, released together.
class TDestInfo {
public:
    explicit TDestInfo(const QString& name)
    {
        // Without a slash the index is -1, for which left() gives the whole name, and the instance
        // stays empty. "office/draft" has its slash at 6 and gives "office" and "draft".
        const int slash = name.indexOf(u'/');
        const QByteArray queue = name.left(slash).toUtf8();
        const QByteArray instance = slash < 0 ? QByteArray() : name.mid(slash + 1).toUtf8();
        // An empty instance is passed as null, which asks for the queue itself; an empty string
        // would be looked up as an instance name.
        FDest = Cups().cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(),
                                        instance.isEmpty() ? nullptr : instance.constData());
        // Capabilities are asked for only once the queue is found. Both pointers stay null for an
        // unknown name, and the info alone may be null, so Valid() tests the two while
        // SpoolerStatus is content with the destination.
        if (FDest)
            FInfo = Cups().cupsCopyDestInfo(CUPS_HTTP_DEFAULT, FDest);
    }
    ~TDestInfo()
    {
        Cups().cupsFreeDestInfo(FInfo);
        // The library hands a single destination out as an array of one, so it is freed with a
        // count of 1, or 0 when none was found.
        Cups().cupsFreeDests(FDest ? 1 : 0, FDest);
    }
    TDestInfo(const TDestInfo&) = delete;
    TDestInfo& operator=(const TDestInfo&) = delete;

    bool Valid() const { return FDest && FInfo; }
    cups_dest_t* Dest() const { return FDest; }
    cups_dinfo_t* Info() const { return FInfo; }

    std::vector<QString> Supported(const char* option) const
    {
        std::vector<QString> values;
        // The attribute belongs to FInfo and is not freed here. An option the spooler does not
        // report gives a null attribute and so an empty list; values that are not text are
        // skipped.
        ipp_attribute_t* attr = Cups().cupsFindDestSupported(CUPS_HTTP_DEFAULT, FDest, FInfo, option);
        for (int i = 0; attr && i < Cups().ippGetCount(attr); ++i)
            if (const char* value = Cups().ippGetString(attr, i, nullptr))
                values.push_back(QString::fromUtf8(value));
        return values;
    }
    bool Supports(const char* option, const char* value) const
    {
        const std::vector<QString> values = Supported(option);
        return std::find(values.begin(), values.end(), QLatin1String(value)) != values.end();
    }
    QString Default(const char* option) const
    {
        // Answers the first value alone. Empty stands for both "no default" and "a default that is
        // not text", and callers treat the two alike.
        ipp_attribute_t* attr = Cups().cupsFindDestDefault(CUPS_HTTP_DEFAULT, FDest, FInfo, option);
        const char* value = attr ? Cups().ippGetString(attr, 0, nullptr) : nullptr;
        return value ? QString::fromUtf8(value) : QString();
    }
    QString Label(const char* option, const QString& value) const
    {
        const char* label =
            Cups().cupsLocalizeDestValue(CUPS_HTTP_DEFAULT, FDest, FInfo, option, value.toUtf8().constData());
        return label ? QString::fromUtf8(label) : value;
    }

private:
    cups_dest_t* FDest = nullptr;
    cups_dinfo_t* FInfo = nullptr;
};

// Hands out codes above the user code to what the platform has no number for.
class TCodes {
public:
    int16_t Take(int16_t wanted)
    {
        // The first taker of a platform number keeps it; a later one asking for the same number,
        // or one without a number (0 or less), gets the next above DMPAPER_USER. Two papers of A4
        // size thus become DMPAPER_A4 and DMPAPER_USER + 1, so that FindPaper can tell them apart.
        // The codes depend on the order of the calls.
        if (wanted <= 0 || FUsed.count(wanted))
            wanted = static_cast<int16_t>(++FNextUser);
        FUsed.insert(wanted);
        return wanted;
    }

private:
    std::set<int16_t> FUsed{DMPAPER_USER};
    int32_t FNextUser = DMPAPER_USER;
};

// The standard size a media name stands for ("iso_a4_210x297mm"), its
// borderless variant included; null for a name of no known size.
const pwg_media_t* StandardMedia(QString media)
{
    media.remove(QLatin1String("_borderless"));
    return Cups().pwgMediaForPWG(media.toUtf8().constData());
}

// The spooler's label for a paper, else the usual name of its size ("A4"
// for "iso_a4_210x297mm"), else its media name.
QString PaperName(const TDestInfo& dest, cups_size_t& size)
{
    const QString media = QString::fromUtf8(size.media);
    const char* label = Cups().cupsLocalizeDestMedia(CUPS_HTTP_DEFAULT, dest.Dest(), dest.Info(), 0, &size);
    // A label that merely repeats the media name tells the user nothing, so it counts as no label
    // and the standard's short name is tried next.
    if (label && media != QLatin1String(label))
        return QString::fromUtf8(label);
    const pwg_media_t* known = StandardMedia(media);
    return known && known->ppd ? QString::fromUtf8(known->ppd) : media;
}

// A sheet's size in tenths of a millimetre, portrait.
struct TSheetSize {
    int32_t Width = 0;
    int32_t Height = 0;
};

// Sizes the spooler gives in hundredths of a millimetre.
TSheetSize SheetOfHundredths(int32_t width, int32_t length)
{
    // Adding 5 before the division rounds to the nearest tenth: 20996 gives 2100, where plain
    // division would give 2099.
    return {(width + 5) / 10, (length + 5) / 10};
}

// A PPD gives its sizes in whole points, so a queue made from one reports A4
// as 209.9 mm wide; a paper of a standard name is its standard's size, so
// that a report's stored A4 stays 210 x 297 mm whatever the printer.
TSheetSize SheetOf(const cups_size_t& size)
{
    constexpr int32_t pointRounding = 100; // hundredths of a millimetre
    const pwg_media_t* known = StandardMedia(QString::fromUtf8(size.media));
    // A4 in whole points comes as about 20990 x 29704, which is 10 and 4 off the standard 21000 x
    // 29700, so the sheet becomes 2100 x 2970. A size more than 1 mm off in either direction keeps
    // the reported measures, even under a standard name.
    if (known && std::abs(known->width - size.width) <= pointRounding &&
        std::abs(known->length - size.length) <= pointRounding)
        return SheetOfHundredths(known->width, known->length);
    return SheetOfHundredths(size.width, size.length);
}

TPrinterPaper PaperOf(const TDestInfo& dest, cups_size_t& size)
{
    TPrinterPaper paper;
    paper.Media = QString::fromUtf8(size.media);
    paper.Name = PaperName(dest, size);
    const TSheetSize sheet = SheetOf(size);
    paper.Width = sheet.Width;
    paper.Height = sheet.Height;
    // Margins stay in hundredths of a millimetre as the library gives them, while Width and Height
    // above are in tenths. A calculation that uses both has to scale one of them.
    paper.MarginLeft = size.left;
    paper.MarginTop = size.top;
    paper.MarginRight = size.right;
    paper.MarginBottom = size.bottom;
    return paper;
}

void ReadPapers(const TDestInfo& dest, TPrinterCapabilities& caps)
{
    TCodes codes;
    const int count = Cups().cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest.Dest(), dest.Info(), 0);
    for (int i = 0; i < count; ++i) {
        cups_size_t size{};
        if (!Cups().cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest.Dest(), dest.Info(), i, 0, &size))
            continue;
        TPrinterPaper paper = PaperOf(dest, size);
        // A media name already listed is dropped, as are sheets without a positive size. Both
        // tests come before a code is taken, so a dropped entry uses up no number and cannot claim
        // a standard one from the paper that stays.
        const bool listed = std::any_of(caps.Papers.begin(), caps.Papers.end(),
                                        [&](const TPrinterPaper& p) { return p.Media == paper.Media; });
        if (listed || paper.Width <= 0 || paper.Height <= 0)
            continue;
        paper.Code = codes.Take(PaperCodeForSize(paper.Width, paper.Height));
        caps.Papers.push_back(paper);
    }
}

// The platform's numbers for the slot names IPP and PPD files use.
int16_t BinCode(const QString& source)
{
    // Several names share a number, so a printer with both "top" and "main" has two slots asking
    // for DMBIN_UPPER; TCodes gives it to the first listed and a user code to the other. The whole
    // name must match, in upper or lower case, and an unlisted name such as "tray-1" answers 0,
    // which also leads to a user code.
    static const std::pair<const char*, int16_t> known[] = {
        {"auto", DMBIN_AUTO},
        {"automatic", DMBIN_AUTO},
        {"top", DMBIN_UPPER},
        {"upper", DMBIN_UPPER},
        {"main", DMBIN_UPPER},
        {"bottom", DMBIN_LOWER},
        {"lower", DMBIN_LOWER},
        {"middle", DMBIN_MIDDLE},
        {"manual", DMBIN_MANUAL},
        {"envelope", DMBIN_ENVELOPE},
        {"large-capacity", DMBIN_LARGECAPACITY},
        {"largecapacity", DMBIN_LARGECAPACITY},
        {"tractor", DMBIN_TRACTOR},
    };
    for (const auto& [name, code] : known)
        if (source.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return code;
    return 0;
}

void ReadBins(const TDestInfo& dest, TPrinterCapabilities& caps)
{
    TCodes codes;
    // The label is for display, while the raw source name is kept beside it because ReadDefaults
    // finds the default slot by that name.
    for (const QString& source : dest.Supported(CUPS_MEDIA_SOURCE))
        caps.Bins.push_back({dest.Label(CUPS_MEDIA_SOURCE, source), source, codes.Take(BinCode(source))});
}

// Pixels per inch, whatever unit the spooler gives.
TPrinterResolution ResolutionAt(ipp_attribute_t* attr, int index)
{
    int y = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    const int x = Cups().ippGetResolution(attr, index, &y, &units);
    // An inch is 2.54 cm, so the value is multiplied by 254 and divided by 100, with 50 added to
    // round: 118 per centimetre gives 30022 / 100 = 300 per inch.
    if (units == IPP_RES_PER_CM)
        return {(x * 254 + 50) / 100, (y * 254 + 50) / 100};
    return {x, y};
}

void ReadResolutions(const TDestInfo& dest, TPrinterCapabilities& caps)
{
    ipp_attribute_t* attr =
        Cups().cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest.Dest(), dest.Info(), "printer-resolution");
    for (int i = 0; attr && i < Cups().ippGetCount(attr); ++i)
        caps.Resolutions.push_back(ResolutionAt(attr, i));
}

// The listed paper a media name stands for: the same name, else the same
// name but for its borderless variant, else (the name differing in more, as
// "iso_a4_210x297mm" does from a PPD's size) the first paper of the same size,
// within the fraction of a millimetre that the sizes of a PPD are rounded to.
const TPrinterPaper* MatchPaper(const std::vector<TPrinterPaper>& papers, const QString& media,
                                std::optional<TSheetSize> size)
{
    // The answer points into the caller's vector, so it holds only as long as that vector lives
    // and is not changed.
    const auto first = [&papers](const auto& same) -> const TPrinterPaper* {
        const auto found = std::find_if(papers.begin(), papers.end(), same);
        return found == papers.end() ? nullptr : &*found;
    };
    const auto bare = [](QString name) { return name.remove(QLatin1String("_borderless")); };
    if (const TPrinterPaper* paper = first([&](const TPrinterPaper& p) { return p.Media == media; }))
        return paper;
    if (const TPrinterPaper* paper =
            first([&](const TPrinterPaper& p) { return bare(p.Media) == bare(media); }))
        return paper;
    if (!size)
        return nullptr;
    // Sizes here are tenths of a millimetre, so the tolerance is 0.2 mm on each side: a width of
    // 2099 matches 2100, but Letter's 2159 does not. Of several papers within it the first listed
    // wins.
    return first([&](const TPrinterPaper& p) {
        return std::abs(p.Width - size->Width) <= 2 && std::abs(p.Height - size->Height) <= 2;
    });
}

std::optional<TSheetSize> MediaSize(const QString& media)
{
    // A name outside the standard table gives no size, which leaves MatchPaper with the comparison
    // of names alone.
    const pwg_media_t* known = StandardMedia(media);
    if (!known)
        return std::nullopt;
    return SheetOfHundredths(known->width, known->length);
}

std::optional<TSheetSize> MediaColSize(ipp_attribute_t* mediaCol)
{
    // The size lies two collections deep: media-col holds media-size, which holds x-dimension and
    // y-dimension. Each step runs only if the one before found something, and a missing part gives
    // no size. Asking for IPP_TAG_INTEGER also passes over dimensions given as a range, as they
    // name no single sheet.
    ipp_t* col = mediaCol && Cups().ippGetValueTag(mediaCol) == IPP_TAG_BEGIN_COLLECTION
                     ? Cups().ippGetCollection(mediaCol, 0)
                     : nullptr;
    ipp_attribute_t* sizeAttr =
        col ? Cups().ippFindAttribute(col, "media-size", IPP_TAG_BEGIN_COLLECTION) : nullptr;
    ipp_t* size = sizeAttr ? Cups().ippGetCollection(sizeAttr, 0) : nullptr;
    ipp_attribute_t* x = size ? Cups().ippFindAttribute(size, "x-dimension", IPP_TAG_INTEGER) : nullptr;
    ipp_attribute_t* y = size ? Cups().ippFindAttribute(size, "y-dimension", IPP_TAG_INTEGER) : nullptr;
    if (!x || !y)
        return std::nullopt;
    return SheetOfHundredths(Cups().ippGetInteger(x, 0), Cups().ippGetInteger(y, 0));
}

// The printer's own default paper (media-default, else the size of
// media-col-default), else the first listed. The library's own answer for
// the default media is the spooler's guess from the locale, Letter here,
// whatever the queue was set up with.
const TPrinterPaper* DefaultPaperOf(const TDestInfo& dest, const std::vector<TPrinterPaper>& papers)
{
    // The media name is tried first because it can tell apart papers of equal size, such as a
    // borderless variant. The collection further down yields a size alone, so it is matched with
    // an empty name.
    const QString media = dest.Default(CUPS_MEDIA);
    if (!media.isEmpty())
        if (const TPrinterPaper* paper = MatchPaper(papers, media, MediaSize(media)))
            return paper;
    ipp_attribute_t* mediaCol =
        Cups().cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest.Dest(), dest.Info(), "media-col");
    if (const std::optional<TSheetSize> size = MediaColSize(mediaCol))
        if (const TPrinterPaper* paper = MatchPaper(papers, QString(), size))
            return paper;
    return papers.empty() ? nullptr : &papers.front();
}

void ReadDefaults(const TDestInfo& dest, TPrinterCapabilities& caps, const QString& name)
{
    TDeviceMode& mode = caps.Defaults;
    mode.DeviceName = name.left(255);
    // These fields receive a value below whatever the printer reports. Paper, slot and resolution
    // are marked through Set only when the printer lists some, so a reader of the mode must test
    // Fields before relying on them.
    mode.Fields = DM_ORIENTATION | DM_COPIES | DM_COLLATE | DM_COLOR | DM_DUPLEX;
    if (const TPrinterPaper* paper = DefaultPaperOf(dest, caps.Papers)) {
        mode.Set(DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH);
        mode.PaperSize = paper->Code;
        mode.PaperWidth = static_cast<int16_t>(paper->Width);
        mode.PaperLength = static_cast<int16_t>(paper->Height);
    }
    const QString source = dest.Default(CUPS_MEDIA_SOURCE);
    const auto bin = std::find_if(caps.Bins.begin(), caps.Bins.end(),
                                  [&](const TPrinterBin& b) { return b.Source == source; });
    if (!caps.Bins.empty()) {
        mode.Set(DM_DEFAULTSOURCE);
        // A default slot that is missing or not among the listed ones gives way to the first slot,
        // so DefaultSource is a code that FindBin can find.
        mode.DefaultSource = bin != caps.Bins.end() ? bin->Code : caps.Bins.front().Code;
    }
    if (!caps.Resolutions.empty()) {
        ipp_attribute_t* own =
            Cups().cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest.Dest(), dest.Info(), "printer-resolution");
        // The value tag is checked first, because a default that is not a resolution could not be
        // read as one; the first listed resolution then stands in.
        const TPrinterResolution resolution = own && Cups().ippGetValueTag(own) == IPP_TAG_RESOLUTION
                                                  ? ResolutionAt(own, 0)
                                                  : caps.Resolutions.front();
        mode.Set(DM_PRINTQUALITY | DM_YRESOLUTION);
        mode.PrintQuality = static_cast<int16_t>(resolution.X);
        mode.YResolution = static_cast<int16_t>(resolution.Y);
    }
    // A printer without colour is set to monochrome whatever its default says. This reads
    // caps.Color, and the collation below reads caps.Collate, so both must be filled in before
    // this function runs.
    mode.Color = dest.Default(CUPS_PRINT_COLOR_MODE) == QLatin1String("monochrome") || !caps.Color
                     ? DMCOLOR_MONOCHROME
                     : DMCOLOR_COLOR;
    const QString sides = dest.Default(CUPS_SIDES);
    // CUPS names the sides after the page's orientation: the portrait value turns on the long
    // edge, which is DMDUP_VERTICAL, and the landscape value on the short edge, DMDUP_HORIZONTAL.
    // Other values, or none, mean one-sided.
    mode.Duplex = sides == QLatin1String(CUPS_SIDES_TWO_SIDED_PORTRAIT)    ? DMDUP_VERTICAL
                  : sides == QLatin1String(CUPS_SIDES_TWO_SIDED_LANDSCAPE) ? DMDUP_HORIZONTAL
                                                                           : DMDUP_SIMPLEX;
    mode.Collate = caps.Collate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
}

std::optional<TPrinterCapabilities> SpoolerCapabilities(const QString& name)
{
    if (SpoolerHidden || !CupsAvailable())
        return std::nullopt;
    const TDestInfo dest(name);
    if (!dest.Valid())
        return std::nullopt;
    TPrinterCapabilities caps;
    const int type = PrinterType(*dest.Dest());
    ReadPapers(dest, caps);
    ReadBins(dest, caps);
    ReadResolutions(dest, caps);
    // Either source is enough for a feature: the option's list of supported values, or the flag in
    // the queue's printer type. A queue that reports just one of the two still gets the feature.
    caps.Duplex = dest.Supports(CUPS_SIDES, CUPS_SIDES_TWO_SIDED_PORTRAIT) || (type & CUPS_PRINTER_DUPLEX);
    caps.Color =
        dest.Supports(CUPS_PRINT_COLOR_MODE, CUPS_PRINT_COLOR_MODE_COLOR) || (type & CUPS_PRINTER_COLOR);
    caps.Collate = (type & CUPS_PRINTER_COLLATE) != 0 ||
                   dest.Supports("multiple-document-handling", "separate-documents-collated-copies");
    ipp_attribute_t* copies =
        Cups().cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest.Dest(), dest.Info(), CUPS_COPIES);
    int upper = 1;
    // Only a range has an upper bound to read; a supported range of 1 to 99 gives 99. Without one
    // the limit stays 1, and the maximum below keeps it from falling under a single copy.
    if (copies && Cups().ippGetValueTag(copies) == IPP_TAG_RANGE)
        Cups().ippGetRange(copies, 0, &upper);
    caps.MaxCopies = std::max(upper, 1);
    // Comes last, as it picks from the papers, bins, resolutions and flags gathered above.
    ReadDefaults(dest, caps, name);
    return caps;
}

bool IsFilePrinter(const QString& name)
{
    // An empty folder means that no file printer is set up; its name is then not reserved and is
    // looked up like another.
    return !FilePrinterFolder().isEmpty() && name == FilePrinterName();
}

TPrinterState StateOf(const QString& ippState)
{
    // The state arrives as the text of an IPP number, so "4" is processing and "5" stopped.
    // Missing or unreadable text converts to 0 and counts as idle.
    switch (ippState.toInt()) {
    case IPP_PSTATE_PROCESSING:
        return TPrinterState::Printing;
    case IPP_PSTATE_STOPPED:
        return TPrinterState::Stopped;
    default:
        return TPrinterState::Idle;
    }
}

std::optional<TPrinterStatus> SpoolerStatus(const QString& name)
{
    if (SpoolerHidden || !CupsAvailable())
        return std::nullopt;
    const TDestInfo dest(name);
    // The destination alone is needed, since the status is read from its options; a queue whose
    // capabilities cannot be fetched still answers its state.
    if (!dest.Dest())
        return std::nullopt;
    const cups_dest_t& d = *dest.Dest();
    const auto option = [&d](const char* key) {
        return QString::fromUtf8(Cups().cupsGetOption(key, d.num_options, d.options));
    };
    QString message = option("printer-state-message");
    // The message is free text and is preferred; the reasons are IPP keywords, where "none" means
    // there is nothing to tell and becomes an empty message.
    if (message.isEmpty())
        message = option("printer-state-reasons");
    if (message == QLatin1String("none"))
        message.clear();
    return TPrinterStatus{StateOf(option("printer-state")), message, option("printer-location"),
                          option("printer-make-and-model")};
}

std::optional<TPrinterStatus> StatusOf(const QString& name)
{
    // The order of these tests must stay the same as in PrinterCapabilities, or a name shared by
    // two printers would give the status of one and the capabilities of the other. No value means
    // that the printer is not installed, which TPrinterHandle relies on.
    if (IsFilePrinter(name))
        return TPrinterStatus{TPrinterState::Idle, QString(), FilePrinterFolder(), FilePrinterName()};
    if (IsPdfPrinter(name))
        return TPrinterStatus{TPrinterState::Idle, QString(), QString(), PdfPrinterName()};
    return SpoolerStatus(name);
}

} // namespace

const TPrinterPaper* TPrinterCapabilities::FindPaper(int32_t code) const
{
    // The stored code is widened to 32 bits for the comparison instead of the argument being cut
    // to 16, so 65536 + 9 does not pass for 9. The pointer is into Papers and is lost when that
    // list changes.
    const auto found =
        std::find_if(Papers.begin(), Papers.end(), [code](const TPrinterPaper& p) { return p.Code == code; });
    return found == Papers.end() ? nullptr : &*found;
}

const TPrinterBin* TPrinterCapabilities::FindBin(int32_t code) const
{
    const auto found =
        std::find_if(Bins.begin(), Bins.end(), [code](const TPrinterBin& b) { return b.Code == code; });
    return found == Bins.end() ? nullptr : &*found;
}

std::vector<TPrinterEntry> EnumPrinters()
{
    // The order matters beyond display: without a spooler default, DefaultPrinterName takes the
    // first entry.
    std::vector<TPrinterEntry> printers = SpoolerPrinters();
    if (!FilePrinterFolder().isEmpty())
        printers.push_back({FilePrinterName(), false});
    if (PdfPrinterInstalled())
        printers.push_back({PdfPrinterName(), false});
    return printers;
}

QString DefaultPrinterName()
{
    const QString spooler = SpoolerDefault();
    if (!spooler.isEmpty())
        return spooler;
    const std::vector<TPrinterEntry> printers = EnumPrinters();
    return printers.empty() ? QString() : printers.front().Name;
}

std::optional<TPrinterCapabilities> PrinterCapabilities(const QString& printerName)
{
    if (IsFilePrinter(printerName))
        return FilePrinterCapabilities();
    if (IsPdfPrinter(printerName))
        return PdfPrinterCapabilities();
    return SpoolerCapabilities(printerName);
}

TPrinterHandle::TPrinterHandle(const QString& printerName) : FPrinterName(printerName)
{
    // The status is asked for just to learn whether the printer exists, and the answer is dropped.
    // The handle keeps the name alone, so it holds no spooler resource and GetStatus looks the
    // printer up anew.
    if (!StatusOf(printerName))
        throw EPrinter(QStringLiteral("A impressora \"%1\" não está instalada.").arg(printerName));
}

TPrinterStatus TPrinterHandle::GetStatus() const
{
    if (std::optional<TPrinterStatus> status = StatusOf(FPrinterName))
        return *status;
    return {TPrinterState::Stopped, QStringLiteral("não instalada"), QString(), QString()};
}

void SetSpoolerPrintersHidden(bool hidden)
{
    SpoolerHidden = hidden;
}

bool SpoolerPrintersHidden()
{
    return SpoolerHidden;
}

TPrinterMetrics PrinterMetrics(const TPrinterCapabilities& capabilities, const TDeviceMode& mode)
{
    return MetricsOf(PrinterPage(capabilities, mode));
}

int16_t UserPaperCode()
{
    for (const char* variable : {"LC_ALL", "LC_PAPER", "LANG"}) {
        // The first variable that is not empty decides, even if it names no country: LC_ALL set to
        // "C" gives A4 although LANG may be "en_US". A variable set to an empty string counts as
        // unset.
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return PaperCodeForLocale(value);
    }
    return DMPAPER_A4;
}

int16_t PaperCodeForLocale(const QString& localeName)
{
    // "pt_BR.UTF-8@euro" -> "pt_BR"
    const QString name = localeName.section(u'.', 0, 0).section(u'@', 0, 0);
    static const char* const letterTerritories[] = {"US", "CA", "MX", "PR", "CL", "CO", "CR",
                                                    "GT", "NI", "PA", "PH", "SV", "VE", "DO"};
    // The territory is what follows the first underscore, "US" in "en_US". A name without one,
    // such as "C", gives an empty territory and so A4. The comparison is case-sensitive.
    const QString territory = name.section(u'_', 1, 1);
    for (const char* letter : letterTerritories)
        if (territory == QLatin1String(letter))
            return DMPAPER_LETTER;
    return DMPAPER_A4;
}

int32_t PrinterEscape(const QString&, int32_t, const QByteArray&)
{
    return 0;
}
